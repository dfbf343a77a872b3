#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
# The program on a demo folder, with emulated units pressing on 127.0.55.* (scripts/demo.sh).
exec bash scripts/demo.sh "$@"
