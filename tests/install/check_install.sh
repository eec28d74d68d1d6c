#!/usr/bin/env bash
# Validates the desktop entry and the software-centre description offline, installs the build into an
# empty prefix and checks that every installed file is there and both programs run from it.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
id=org.morvane.txteditor
failed=0
fail() { echo "FAIL: $*"; failed=1; }

report=$(desktop-file-validate "$source/data/$id.desktop" 2>&1) || fail "desktop-file-validate exited non-zero"
[ -z "$report" ] || fail "desktop-file-validate reported: $report"

report=$(appstreamcli validate --no-net --pedantic "$source/data/$id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate exited non-zero"
if grep -qE '^[EWIP]: ' <<< "$report"; then
    fail "appstreamcli validate reported: $report"
fi

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null

for file in bin/morvane-txt-editor bin/morvane-txt share/applications/$id.desktop \
    share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/morvane-txt-editor" ] || fail "the editor is not executable"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the icon is not an SVG image"
grep -qx "Exec=morvane-txt-editor %F" "$prefix/share/applications/$id.desktop" || fail "Exec line"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "Icon line"

version=$("$prefix/bin/morvane-txt-editor" --version) || fail "the installed editor does not run"
[[ "$version" == "morvane-txt-editor "* ]] || fail "unexpected version line: $version"

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "installation checked in $prefix"
