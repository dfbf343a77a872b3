#!/usr/bin/env bash
# Starts the press-unit emulator with units pressing on 127.0.55.* and the program on a demo
# program folder set up for them (collection, the live numerical view and the CSV files on at
# start), and shows the CSV files growing. Closing the program stops the emulator.
# Usage: scripts/demo.sh [units, default 1-8] [period, default 1000ms]   (CSV=0: no CSV files)
# The program starts in the "All operations" user level, so the windows' Transmit is there for
# the README's demos (ALL_OPS=0: the default level, Monitor only).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
UNITS=${1:-1-8}
PERIOD=${2:-1000ms}
DEMO=${DEMO_DIR:-$BUILD_DIR/demo}
cmake --build "$BUILD_DIR" --target varomek varomek-demofolder varomek-unitemu >/dev/null
CSV_FLAG=()
[ "${CSV:-1}" = 0 ] || CSV_FLAG=(--csv)
[ "${ALL_OPS:-1}" = 0 ] || CSV_FLAG+=(--all-operations)
# DEMO_ARGS: further options of varomek-demofolder, e.g. "--multi-wave --work-layout".
read -r -a EXTRA <<< "${DEMO_ARGS:-}"
"$BUILD_DIR/bin/varomek-demofolder" "$DEMO" --net 127.0.55 --units "$UNITS" --numerical "${CSV_FLAG[@]}" \
  "${EXTRA[@]}" >/dev/null
"$BUILD_DIR/bin/varomek-unitemu" --net 127.0.55 --units "$UNITS" --auto "$PERIOD" >/dev/null &
EMU=$!
WATCH=
trap 'kill $EMU $WATCH 2>/dev/null || true' EXIT
echo "Units $UNITS pressing every $PERIOD on 127.0.55.*; day databases in $DEMO/Data/"
if [ ${#CSV_FLAG[@]} -gt 0 ]; then
  echo "CSV files: $DEMO/Data/NUM_<date>.csv, wave files in $DEMO/Data/<date>/, $DEMO/Data/sample.csv"
  # Every 10 s: the numerical file's lines, the wave files of the day and the sample file's rows.
  (
    set +e +o pipefail
    while sleep 10; do
      num=$(cat "$DEMO"/Data/NUM_*.csv 2>/dev/null | wc -l)
      waves=$(find "$DEMO/Data" -mindepth 2 -name '*.csv' 2>/dev/null | wc -l)
      rows=$({ wc -l < "$DEMO/Data/sample.csv"; } 2>/dev/null || echo 0)
      echo "CSV: NUM lines $num, wave files $waves, sample rows $rows"
    done
  ) &
  WATCH=$!
fi
# The program reads its settings from its own folder: run a copy of it inside the demo folder,
# with the text tables and help page that lie beside it.
cp -f "$BUILD_DIR/bin/varomek" "$DEMO/varomek"
for f in "$BUILD_DIR"/bin/*.dls; do cp -f "$f" "$DEMO/"; done
mkdir -p "$DEMO/Help" && cp -rf "$BUILD_DIR/bin/Help/." "$DEMO/Help/"
"$DEMO/varomek"
