#!/usr/bin/env bash
# Draws the application icon (a slice of melon with a note on it) and writes every size the
# program carries: icon.png (1024 px, embedded in the UI bundle as "/icon Kavun-Music.png"),
# 32x32.png, 128x128.png, 128x128@2x.png, icon.ico and icon.icns. Needs ImageMagick.
# The results are committed; run this only to change the drawing.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1024 x 1024: a rounded dark tile, the slice (rind, pale band, flesh, seeds) and a white note.
convert -size 1024x1024 xc:none \
  \( -size 1024x1024 gradient:'#2e1065-#6d28d9' \) -compose over -composite \
  \( -size 1024x1024 xc:black -fill white -draw 'roundrectangle 0,0 1023,1023 200,200' \) \
  -alpha off -compose copy_opacity -composite \
  -fill '#15803d' -draw 'path "M 132,430 A 380,380 0 0 0 892,430 Z"' \
  -fill '#bbf7d0' -draw 'path "M 172,430 A 340,340 0 0 0 852,430 Z"' \
  -fill '#f43f5e' -draw 'path "M 202,430 A 310,310 0 0 0 822,430 Z"' \
  -fill '#1f2937' \
  -draw 'ellipse 330,520 16,26 0,360' -draw 'ellipse 420,600 16,26 0,360' \
  -draw 'ellipse 512,540 16,26 0,360' -draw 'ellipse 604,600 16,26 0,360' \
  -draw 'ellipse 694,520 16,26 0,360' \
  -fill white \
  -draw 'ellipse 560,330 70,52 0,360' \
  -draw 'rectangle 612,110 640,330' \
  -draw 'path "M 612,110 C 690,150 740,190 720,280 C 705,230 670,200 640,190 Z"' \
  "PNG32:$work/icon.png"

cp "$work/icon.png" icon.png
for size in 32 128 256 512; do convert "$work/icon.png" -resize "${size}x${size}" "PNG32:$work/$size.png"; done
cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png
convert "$work/icon.png" -define icon:auto-resize=256,128,48,32,16 icon.ico

# icon.icns: "icns", the file length, then one PNG entry per size (type, entry length, bytes).
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
entries=("ic07 $work/128.png" "ic08 $work/256.png" "ic09 $work/512.png" "ic10 $work/icon.png")
total=8
for entry in "${entries[@]}"; do total=$((total + 8 + $(stat -c %s "${entry#* }"))); done
{
  printf 'icns'; be32 "$total"
  for entry in "${entries[@]}"; do
    file=${entry#* }
    printf '%s' "${entry%% *}"; be32 $((8 + $(stat -c %s "$file"))); cat "$file"
  done
} > icon.icns
