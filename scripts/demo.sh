#!/usr/bin/env bash
# Starts the press-unit emulator with units pressing on 127.0.55.* and the program on a demo
# program folder set up for them (collection on at start). Closing the program stops the emulator.
# Usage: scripts/demo.sh [units, default 1-8] [period, default 1000ms]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
UNITS=${1:-1-8}
PERIOD=${2:-1000ms}
DEMO=${DEMO_DIR:-$BUILD_DIR/demo}
cmake --build "$BUILD_DIR" --target varomek varomek-demofolder varomek-unitemu >/dev/null
"$BUILD_DIR/bin/varomek-demofolder" "$DEMO" --net 127.0.55 --units "$UNITS" >/dev/null
"$BUILD_DIR/bin/varomek-unitemu" --net 127.0.55 --units "$UNITS" --auto "$PERIOD" >/dev/null &
EMU=$!
trap 'kill $EMU 2>/dev/null || true' EXIT
echo "Units $UNITS pressing every $PERIOD on 127.0.55.*; day databases in $DEMO/Data/"
# The program reads its settings from its own folder: run a copy of it inside the demo folder,
# with the text tables and help page that lie beside it.
cp -f "$BUILD_DIR/bin/varomek" "$DEMO/varomek"
for f in "$BUILD_DIR"/bin/*.dls; do cp -f "$f" "$DEMO/"; done
mkdir -p "$DEMO/Help" && cp -rf "$BUILD_DIR/bin/Help/." "$DEMO/Help/"
"$DEMO/varomek"
