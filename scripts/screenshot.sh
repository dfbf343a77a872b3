#!/usr/bin/env bash
# Takes a picture of the main window while it collects from emulated units: the emulator on
# 127.0.55.*, the program on a demo folder under a virtual X server (offscreen when there is
# no Xvfb). Usage: scripts/screenshot.sh [output.png]  (default build/varomek-main.png)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT=$(realpath -m "${1:-$BUILD_DIR/varomek-main.png}")
DEMO=${DEMO_DIR:-$BUILD_DIR/demo}
cmake --build "$BUILD_DIR" --target varomek-shot varomek-demofolder varomek-unitemu >/dev/null
"$BUILD_DIR/bin/varomek-demofolder" "$DEMO" --net 127.0.55 --units 1-8 >/dev/null
"$BUILD_DIR/bin/varomek-unitemu" --net 127.0.55 --units 1-8 --auto 1000ms >/dev/null &
EMU=$!
trap 'kill $EMU 2>/dev/null || true' EXIT
for f in "$BUILD_DIR"/bin/*.dls; do cp -f "$f" "$DEMO/"; done
RUN=("$BUILD_DIR/bin/varomek-shot" --folder "$DEMO" --out "$OUT" --after 6000)
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${RUN[@]}"
else
  QT_QPA_PLATFORM=offscreen "${RUN[@]}"
fi
echo "$OUT"
