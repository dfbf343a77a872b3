#!/usr/bin/env bash
# Builds the tests with sanitizers (Clang, each build in its own folder) and runs them; any
# finding stops the test that made it and fails the run.
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite, in build-asan (the
#         same build holds the fuzz targets of scripts/fuzz.sh)
#   tsan  ThreadSanitizer, the link and collection tests (label link; window tests and the tests
#         that start the command-line tool left out), in build-tsan
# Usage: scripts/sanitize.sh [asan|tsan|all]   (default: all)
# ASAN_BUILD_DIR / TSAN_BUILD_DIR choose the folders; SANITIZE_JOBS the parallel tests;
# SANITIZE_RUN=0 only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
ASAN_BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
TSAN_BUILD_DIR=${TSAN_BUILD_DIR:-build-tsan}
JOBS=${SANITIZE_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
# Leak checks stay on; the suppressions name only leaks of the system's libraries.
# intercept_tls_get_addr=0: once the print support plugin has loaded its libraries, the dynamic TLS
# block LeakSanitizer tracked for one of them has a bogus range and its leak check crashes
# ("Tracer caught signal 11") after the test passed; static TLS and the heap are still scanned.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/sanitizers/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

source scripts/sanitizers/configure.sh

run_asan() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite ($ASAN_BUILD_DIR)"
  configure "$ASAN_BUILD_DIR" -DVAROMEK_ASAN=ON -DVAROMEK_FUZZ=ON
  cmake --build "$ASAN_BUILD_DIR" -j "$(nproc)"
  [ "${SANITIZE_RUN:-1}" = 0 ] && return
  ctest --test-dir "$ASAN_BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
}

run_tsan() {
  echo "== ThreadSanitizer: the link and collection tests ($TSAN_BUILD_DIR)"
  configure "$TSAN_BUILD_DIR" -DVAROMEK_TSAN=ON
  # Window tests are left out (not built, so not run): Qt's GUI libraries run threads of their
  # own that ThreadSanitizer cannot see into. So are the command-line tool's tests (LinkCli*):
  # they start varomek-linkcli through QProcess, whose clone() ThreadSanitizer cannot follow; the
  # transfers they drive are run here by their own tests.
  cmake --build "$TSAN_BUILD_DIR" -j "$(nproc)" --target tests_link_tsan
  [ "${SANITIZE_RUN:-1}" = 0 ] && return
  ctest --test-dir "$TSAN_BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600 -L link -E '^LinkCli'
}

case "$what" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
  *) echo "usage: scripts/sanitize.sh [asan|tsan|all]" >&2; exit 2 ;;
esac
