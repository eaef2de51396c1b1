#!/usr/bin/env bash
# stage-catalogue-media.sh <generated folder> <staged folder>
#
# Turns the demo media that scripts/catalogue/generate.mjs wrote into the folder that is
# installed read-only as <prefix>/share/kavun-music/media. The generator publishes one MP3
# under many names as hard links to its masters in .work/; an installed tree cannot keep hard
# links (the install copies each name, some 300 MB instead of 23 MB), so here the first name
# of each file (in path order) holds the bytes and its other names become relative symbolic
# links to it, which stay inside the folder wherever it is copied. The generator's own
# bookkeeping (.work/, .generator-stamp) is left out. Skipped when the staged folder already
# comes from the same generator stamp.
set -euo pipefail
generated=$1
staged=$2
stamp_file="$staged.stamp"
stamp=$(cat "$generated/.generator-stamp")
if [ -d "$staged" ] && [ -f "$stamp_file" ] && [ "$(cat "$stamp_file")" = "$stamp" ]; then
  echo "catalogue media staged in $staged is up to date"
  exit 0
fi

partial="$staged.partial"
rm -rf "$partial" "$stamp_file"
mkdir -p "$partial"
previous_inode=""
first=""
names=0
links=0
# "<inode> <path>" for every published file, grouped by inode, each group in path order.
while read -r inode path; do
  mkdir -p "$(dirname "$partial/$path")"
  if [ "$inode" = "$previous_inode" ]; then
    ln -sr "$partial/$first" "$partial/$path"
    links=$((links + 1))
  else
    cp "$generated/$path" "$partial/$path"
    first=$path
    previous_inode=$inode
  fi
  names=$((names + 1))
done < <(cd "$generated" && find . -path ./.work -prune -o -type f ! -path ./.generator-stamp \
  -printf '%i %P\n' | LC_ALL=C sort -k1,1n -k2)

rm -rf "$staged"
mv "$partial" "$staged"
echo "$stamp" >"$stamp_file"
echo "catalogue media staged in $staged: $names names, $links of them links, $(du -sh "$staged" | cut -f1)"
