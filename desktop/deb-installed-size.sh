#!/usr/bin/env bash
# deb-installed-size.sh <package.deb>
#
# Rewrites the package's Installed-Size the way dpkg-gencontrol counts it: each file's size in
# KiB, rounded up, and 1 for every directory and link. CPack counts a symbolic link at the size
# of the file it points to, so the demo media's links (one MP3 under many names) would announce
# some 300 MB instead of the 23 MB the files take. The package is unpacked and built again with
# dpkg-deb; its files, modes and the md5sums stay as CPack made them.
set -euo pipefail
deb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb --raw-extract "$deb" "$work/root"
size=$(cd "$work/root" && find . -path ./DEBIAN -prune -o ! -path . -printf '%y %s\n' |
  awk '{ total += ($1 == "f") ? int(($2 + 1023) / 1024) : 1 } END { print total }')
sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$work/root/DEBIAN/control"
dpkg-deb --root-owner-group -Zgzip --build "$work/root" "$deb" >/dev/null
echo "Installed-Size of $(basename "$deb"): $size KiB"
