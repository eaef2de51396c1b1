#!/usr/bin/env bash
# Renders the committed icon files from the drawing in desktop/app.kavun.music.svg (a slice of
# melon with a note on it): icon.png (1024 px, embedded in the UI bundle as
# "/icon Kavun-Music.png"), the bundle's named icon entries 32x32.png, 128x128.png and
# 128x128@2x.png, and icon.ico and icon.icns for the other platforms' packages.
# The PNG sizes of the desktop's icon theme (16 to 512 px) are rendered at build time instead
# (cmake/desktop_icons.cmake). Needs rsvg-convert (librsvg2-bin) and ImageMagick.
#   draw-icons.sh           writes the files
#   draw-icons.sh --check   fails when icon.png differs from the drawing
set -euo pipefail
cd "$(dirname "$0")"
svg=../../desktop/app.kavun.music.svg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { rsvg-convert --width "$1" --height "$1" --output "$work/$1.png" "$svg"; }
render 1024

if [ "${1:-}" = "--check" ]; then
  differing=$(compare -metric AE icon.png "$work/1024.png" null: 2>&1 || true)
  [ "$differing" = "0" ] || { echo "icon.png differs from $svg in $differing pixels" >&2; exit 1; }
  exit 0
fi

for size in 16 32 48 128 256 512; do render "$size"; done
cp "$work/1024.png" icon.png
cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" "$work/256.png" icon.ico

# icon.icns: "icns", the file length, then one PNG entry per size (type, entry length, bytes).
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
entries=("ic07 $work/128.png" "ic08 $work/256.png" "ic09 $work/512.png" "ic10 $work/1024.png")
total=8
for entry in "${entries[@]}"; do total=$((total + 8 + $(stat -c %s "${entry#* }"))); done
{
  printf 'icns'; be32 "$total"
  for entry in "${entries[@]}"; do
    file=${entry#* }
    printf '%s' "${entry%% *}"; be32 $((8 + $(stat -c %s "$file"))); cat "$file"
  done
} > icon.icns
