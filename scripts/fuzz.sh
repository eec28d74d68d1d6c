#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for the given number of
# seconds (default 60), starting from the seed corpus in fuzz/corpus/<target>/. What a run finds is
# kept in build-fuzz/findings/; inputs it adds to the corpus stay in build-fuzz/corpus/.
# Exits non-zero when any target finds a crash.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build_dir="${BUILD_DIR:-$root/build-fuzz}"
EXTRA_PACKAGES="clang libclang-rt-dev" "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DMORVANE_FUZZ=ON -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF
targets=(fuzz_table_file fuzz_json_stores fuzz_condition fuzz_clipboard)
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for target in "${targets[@]}"; do
    name="${target#fuzz_}"
    corpus="$build_dir/corpus/$name"
    findings="$build_dir/findings/$name"
    mkdir -p "$corpus" "$findings"
    echo "== $target for $seconds s"
    if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$name"; then
        echo "$target found a problem: see $findings/"
        status=1
    fi
done
exit $status
