#!/usr/bin/env bash
# Runs every fuzz target for a while on its seed corpus (fuzz/corpus/<target>/), in the ASan +
# UBSan build of scripts/sanitize.sh (Clang's libFuzzer). What a run finds is written to
# build-asan/fuzz/findings/ and fails the run: turn it into a corpus file and a test.
# Usage: scripts/fuzz.sh [seconds per target] [target...]   (default: 20 seconds, every target)
# FUZZ_JOBS runs that many targets side by side (default: the number of cores, at most 4).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
[ $# -gt 0 ] && shift
BUILD=${ASAN_BUILD_DIR:-build-asan}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n 's/^varomek_fuzz(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt))
fi
cores=$(nproc)
JOBS=${FUZZ_JOBS:-$(( cores < 4 ? cores : 4 ))}
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

source scripts/sanitizers/configure.sh
configure "$BUILD" -DVAROMEK_ASAN=ON -DVAROMEK_FUZZ=ON     # the build of scripts/sanitize.sh asan
cmake --build "$BUILD" -j "$cores" --target "${targets[@]}"

findings="$BUILD/fuzz/findings"
mkdir -p "$findings"
# One target: new inputs go to a scratch corpus, the seeds stay as they are in the tree.
run_one() {
  local t=$1
  local work="$BUILD/fuzz/work/$t"
  mkdir -p "$work"
  if "$BUILD/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/$t-" "$work" "fuzz/corpus/$t" > "$BUILD/fuzz/$t.log" 2>&1; then
    echo "$t: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$BUILD/fuzz/$t.log" | tail -1)," \
         "$(grep -o 'stat::number_of_executed_units: [0-9]*' "$BUILD/fuzz/$t.log" | grep -o '[0-9]*$') inputs," \
         "$(grep -o 'exec/s: [0-9]*' "$BUILD/fuzz/$t.log" | tail -1)"
  else
    echo "$t: FINDING (see $BUILD/fuzz/$t.log and $findings/)"
    tail -40 "$BUILD/fuzz/$t.log"
    return 1
  fi
}
failed=0
pids=()
names=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
done
[ $failed -eq 0 ] && echo "fuzz: ${#targets[@]} targets, ${seconds} s each, no finding"
exit $failed
