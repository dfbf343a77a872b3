#!/usr/bin/env bash
# Installs what is needed, builds the program, the emulator and the command-line tools (no tests,
# no benchmarks), and starts the program on a demo folder with emulated units pressing on
# 127.0.55.* (scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ ! -x "${BUILD_DIR:-build}/bin/varomek" ]; then
  echo "run.sh: the first build compiles the program, the emulator and the command-line tools:"
  echo "        about 15 minutes on 8 free cores, about an hour on 2; later runs compile only what changed."
fi
bash scripts/build.sh varomek varomek-demofolder varomek-unitemu varomek_data \
  varomek-linkcli varomek-resultsctl varomek-wavectl varomek-judgectl varomek-toolctl \
  varomek-progctl varomek-maintctl varomek-shot
exec bash scripts/demo.sh "$@"
