#!/usr/bin/env bash
# Takes a picture of the main window while it collects from emulated units: the emulator on
# 127.0.55.*, the program on a demo folder under a virtual X server (offscreen when there is
# no Xvfb). Usage: [OPEN=TAG,...] scripts/screenshot.sh [output.png]  (default build/varomek-main.png)
# OPEN opens windows by their menu items first, e.g. OPEN=6012,8110 (Communication and Thread
# Debug); a Debug menu item (8xxx) shows the Debug menu in the demo folder. NET=127.<b>.55
# puts the units on a network of their own (another demo may be running on 127.0.55).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT=$(realpath -m "${1:-$BUILD_DIR/varomek-main.png}")
DEMO=${DEMO_DIR:-$BUILD_DIR/demo}
OPEN=${OPEN:-}
NET=${NET:-127.0.55}
DEMO_ARGS=(--net "$NET" --units 1-8)
if [[ ",$OPEN" =~ ,8[0-9]{3} ]]; then DEMO_ARGS+=(--debug-menu); fi
cmake --build "$BUILD_DIR" --target varomek-shot varomek-demofolder varomek-unitemu >/dev/null
"$BUILD_DIR/bin/varomek-demofolder" "$DEMO" "${DEMO_ARGS[@]}" >/dev/null
"$BUILD_DIR/bin/varomek-unitemu" --net "$NET" --units 1-8 --auto 1000ms >/dev/null &
EMU=$!
trap 'kill $EMU 2>/dev/null || true' EXIT
for f in "$BUILD_DIR"/bin/*.dls "$BUILD_DIR"/bin/AnybusMonitorList_*.din; do cp -f "$f" "$DEMO/"; done
RUN=("$BUILD_DIR/bin/varomek-shot" --folder "$DEMO" --out "$OUT" --after 6000)
if [ -n "$OPEN" ]; then RUN+=(--open "$OPEN"); fi
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${RUN[@]}"
else
  QT_QPA_PLATFORM=offscreen "${RUN[@]}"
fi
echo "$OUT"
