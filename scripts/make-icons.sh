#!/usr/bin/env bash
# Draws the menu and tool-bar icons into data/Icons/ (32 x 32 PNG) and the program's icon into
# src/app/icons/ (16 to 256 pixels). The pictures are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++17 -fPIC -O1 scripts/icons/MakeIcons.cpp -o "$out/make-icons" $(pkg-config --cflags --libs Qt6Gui)
mkdir -p data/Icons src/app/icons
QT_QPA_PLATFORM=offscreen "$out/make-icons" data/Icons src/app/icons
ls data/Icons src/app/icons
