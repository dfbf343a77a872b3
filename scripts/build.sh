#!/usr/bin/env bash
# Configures (once, or again when the options change) and builds into ./build with ccache when it
# is there. Usage: scripts/build.sh [target...]  (no target: everything, tests and benchmarks too)
# VAROMEK_CMAKE_ARGS adds configure options, e.g. "-DVAROMEK_WERROR=ON". JOBS sets how many
# compilers run at once (default: one per processor), e.g. JOBS=2 on a machine that is shared.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
case "$JOBS" in
  ''|*[!0-9]*|0) echo "build.sh: JOBS must be a whole number above 0, not '$JOBS'" >&2; exit 2 ;;
esac
BUILD_DIR=${BUILD_DIR:-build}
ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo ${VAROMEK_CMAKE_ARGS:-})
STAMP="$BUILD_DIR/.configured-with"
# A build without options keeps the configuration it finds (a run after the tests rebuilds nothing).
if [ ! -f "$BUILD_DIR/build.ninja" ] \
   || { [ -n "${VAROMEK_CMAKE_ARGS:-}" ] && [ "$(cat "$STAMP" 2>/dev/null)" != "${ARGS[*]}" ]; }; then
  cmake -S . -B "$BUILD_DIR" -G Ninja "${ARGS[@]}"
  echo "${ARGS[*]}" > "$STAMP"
fi
if [ $# -gt 0 ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target "$@"
else
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi
