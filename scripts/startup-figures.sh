#!/usr/bin/env bash
# Installs what is missing, builds, then starts the editor as its own process (offscreen) with each
# generated table shape and prints, per shape, the time from starting the process to the first paint of
# the grid (the median of five starts), its ratio to the start with a one-row table, and the process's
# peak memory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$build_dir/benchmarks/morvane-bench" --benchmark_filter='^BM_StartToPaintedGrid/' --benchmark_format=csv 2>/dev/null |
    awk -F, '
        /_median"?,/ {
            name = $1; gsub(/"/, "", name)
            split(name, parts, "/")
            shape = parts[2] " x " parts[3]
            ms = $3 + 0
            for (i = 1; i <= NF; ++i) if (header[i] == "process_peak_MiB") peak = $i + 0
            if (first == "") first = ms
            printf "%-14s %10.0f ms %8.1fx %10.0f MiB\n", shape, ms, ms / first, peak
        }
        /^name,/ {
            for (i = 1; i <= NF; ++i) { header[i] = $i; gsub(/"/, "", header[i]) }
            printf "%-14s %13s %9s %14s\n", "rows x cols", "to painted grid", "vs 1 row", "process peak"
        }'
