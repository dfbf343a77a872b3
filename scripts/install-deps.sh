#!/usr/bin/env bash
# Installs what building, running and testing need, from Debian 12 packages. A no-op when
# everything is already there.
set -euo pipefail
PKGS=(build-essential cmake ninja-build ccache pkg-config
      qt6-base-dev libgl-dev libqcustomplot-dev libqcustomplot2.1-qt6 qt6-multimedia-dev
      libsqlite3-dev sqlite3 zlib1g-dev libcrypt-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xauth
      clang libclang-rt-14-dev llvm)   # sanitizer builds and libFuzzer; llvm-symbolizer for their reports
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
