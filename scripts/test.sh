#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
VAROMEK_CMAKE_ARGS="-DVAROMEK_WERROR=ON ${VAROMEK_CMAKE_ARGS:-}" bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 300
# The same code under the sanitizers, then each fuzz target for a short while (VAROMEK_SANITIZE=0
# skips both).
if [ "${VAROMEK_SANITIZE:-1}" != 0 ]; then
  bash scripts/sanitize.sh all
  bash scripts/fuzz.sh 20
fi
