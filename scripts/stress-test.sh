#!/usr/bin/env bash
# Runs the normal suite and the ThreadSanitizer stage on a machine kept busy: one spinning process
# per core beside `ctest -j<cores>`. A test that only passes on an idle machine fails here.
# The builds are made first, without the load; the busy processes are stopped at the end, also
# when a test fails or the run is interrupted.
# Usage: scripts/stress-test.sh [rounds]   (default 1; stops at the first failing round)
# BUILD_DIR / TSAN_BUILD_DIR choose the folders; STRESS_LOAD the number of busy processes and
# STRESS_JOBS the parallel tests (both default to the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-1}
cores=$(nproc)
load=${STRESS_LOAD:-$cores}
jobs=${STRESS_JOBS:-$cores}
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR
export QT_QPA_PLATFORM=offscreen

busy=()
step=
stop_busy() {
  local p
  [ -z "$step" ] || kill -- "-$step" 2>/dev/null || true
  for p in "${busy[@]}"; do
    kill "$p" 2>/dev/null || true
  done
  for p in "${busy[@]}" $step; do
    wait "$p" 2>/dev/null || true
  done
  busy=()
  step=
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
# A step runs in the background, in a process group of its own, and is waited for: a signal then
# reaches the traps at once (bash would hold it until a foreground command ends), and the cleanup
# stops the step with everything it started.
run_step() {
  setsid "$@" &
  step=$!
  wait "$step"
  step=
}

echo "== Building the normal tree ($BUILD_DIR) and the ThreadSanitizer stage's tests"
VAROMEK_CMAKE_ARGS="-DVAROMEK_WERROR=ON ${VAROMEK_CMAKE_ARGS:-}" bash scripts/build.sh
SANITIZE_RUN=0 bash scripts/sanitize.sh tsan

for ((round = 1; round <= rounds; ++round)); do
  echo "== Round $round of $rounds: $load busy processes on $cores cores, $jobs tests at once"
  for ((i = 0; i < load; ++i)); do
    bash -c 'while :; do :; done' &
    busy+=($!)
  done
  run_step ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" --timeout 300
  SANITIZE_JOBS=$jobs run_step bash scripts/sanitize.sh tsan
  stop_busy
done
echo "== $rounds round(s) passed under load"
