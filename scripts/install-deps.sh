#!/usr/bin/env bash
# Installs the Debian packages the editor needs to build, run and test, when any is missing.
set -euo pipefail

packages=(
    cmake g++ make
    qt6-base-dev qt6-qpa-plugins libgl-dev
    nlohmann-json3-dev libbenchmark-dev
    fonts-dejavu-core
    desktop-file-utils appstream
)
# Further packages a script needs for itself (the fuzz build's clang), separated by spaces.
read -r -a extra <<< "${EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
