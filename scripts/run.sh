#!/usr/bin/env bash
# Installs what is needed, builds what the run needs (no tests, no benchmarks), and starts the
# program on a demo folder with emulated units pressing on 127.0.55.* (scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh varomek varomek-demofolder varomek-unitemu varomek_data
exec bash scripts/demo.sh "$@"
