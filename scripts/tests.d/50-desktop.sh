#!/usr/bin/env bash
# Desktop integration: the menu entry and the AppStream metadata pass their validators and name
# the build's version; the committed icon is the SVG's drawing; the Debian package builds,
# passes lintian without errors, installs into a scratch root with dpkg, holds exactly the
# expected files (the demo media among them), starts there as a window of its own process whose
# class matches the entry, its services (set up as the service unit does) answer the demo
# media, the socket unit is enabled for every user and hands its address to the installed
# services as the user's service manager would, and it removes cleanly.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
build=$(cd "$BUILD_DIR" && pwd)
# The installed program opens a window: give it a virtual display when there is none.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
check() { # check <description> <command...>
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

work=$(mktemp -d)
program_pid=""
services_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$services_pid" ]; then kill "$services_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- entry, metadata, icon -------------------------------------------------------------------
check "desktop-file-validate" desktop-file-validate desktop/app.kavun.music.desktop
check "appstreamcli validate" appstreamcli validate --no-net --pedantic \
  desktop/app.kavun.music.metainfo.xml
check "the committed icon.png is the SVG's drawing" bash host/icons/draw-icons.sh --check

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
newest_release=$(grep -o '<release version="[^"]*"' desktop/app.kavun.music.metainfo.xml |
  head -n1 | cut -d'"' -f2)
changelog_version=$(sed -n '1s/^kavun-music (\([^)]*\)).*/\1/p' desktop/changelog)
check "metainfo's newest release ($newest_release) is the build's version ($version)" \
  test "$newest_release" = "$version"
check "the changelog's version ($changelog_version) is the build's version" \
  test "$changelog_version" = "$version"

# --- the package -----------------------------------------------------------------------------
cmake --build "$build" --target kavun-music kavun-services kavun_icons kavun_changelog \
  kavun_catalogue_media \
  >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; exit 1; }
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$build"/package/kavun-music_*.deb)
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 && lintian_status=0 || lintian_status=$?
sed 's/^/  lintian: /' "$work/lintian.txt"
check "lintian finds no error" test "$lintian_status" = 0

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libsodium23 libarchive13 libsqlite3-0 \
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav; do
  check "the package depends on $needed" grep -q "\b$needed\b" <<<"$depends"
done

# Installed-Size counts each file once, in KiB rounded up, and 1 for each directory and link
# (a link to a media file is not counted at that file's size).
installed_size=$(dpkg-deb -f "$deb" Installed-Size)
read -r entries bytes < <(dpkg-deb --fsys-tarfile "$deb" | tar -tv |
  awk '{ n += 1; s += $3 } END { print n, s }')
echo "Installed-Size: $installed_size KiB ($entries entries, $((bytes / 1024)) KiB of content)"
check "Installed-Size counts the content once" \
  test "$installed_size" -ge $((bytes / 1024)) -a "$installed_size" -le $((bytes / 1024 + entries))

icons=""
for size in 16 22 24 32 48 64 128 256 512; do
  icons+="./usr/share/icons/hicolor/${size}x${size}/apps/app.kavun.music.png"$'\n'
done
expected_files=$(sort <<EOF
./usr/bin/kavun-music
./usr/bin/kavun-services
./usr/share/applications/app.kavun.music.desktop
./usr/share/doc/kavun-music/changelog.gz
./usr/share/doc/kavun-music/copyright
${icons}./usr/share/icons/hicolor/scalable/apps/app.kavun.music.svg
./usr/share/lintian/overrides/kavun-music
./usr/share/metainfo/app.kavun.music.metainfo.xml
./usr/share/systemd/user/kavun-services.service
./usr/share/systemd/user/kavun-services.socket
./usr/share/systemd/user/sockets.target.wants/kavun-services.socket
$(cd "$build/catalogue-media/staged" && find . -type f -printf './usr/share/kavun-music/media/%P\n' -o \
  -type l -printf './usr/share/kavun-music/media/%P\n')
EOF
)
packaged_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$packaged_files" = "$expected_files" ]; then
  pass "the package holds exactly the expected files"
else
  fail "the package's files differ from the expected ones:"
  diff <(echo "$expected_files") <(echo "$packaged_files") || true
fi

# --- install into a scratch root with dpkg ---------------------------------------------------
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_in_root() {
  dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless "$@" \
    >>"$work/dpkg.log" 2>&1 || { sed 's/^/  dpkg: /' "$work/dpkg.log"; return 1; }
}
check "dpkg installs the package into the scratch root" dpkg_in_root -i "$deb"
check "dpkg lists the installed program" grep -qx /usr/bin/kavun-music \
  "$root/var/lib/dpkg/info/kavun-music.list"

for size in 16 48 128 512; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/app.kavun.music.png"
  check "the ${size} px icon is a ${size} x ${size} PNG" \
    grep -q "PNG image data, $size x $size" <<<"$(file "$icon")"
done
check "the service unit starts the installed kavun-services" \
  grep -qx "ExecStart=/usr/bin/kavun-services" "$root/usr/share/systemd/user/kavun-services.service"
entry="$root/usr/share/applications/app.kavun.music.desktop"
check "the installed entry is valid" desktop-file-validate "$entry"
check "the installed entry starts the installed program" \
  grep -qx "Exec=/usr/bin/kavun-music" "$entry"

# The installed program, started as the entry says, once: a window of the class the entry
# names appears, and it is that process's window (its _NET_WM_PID), not any other client's on
# the display.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
home="$work/home"
mkdir -p "$home"
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
  XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  "$root$(sed -n 's/^Exec=//p' "$entry")" >"$work/program.log" 2>&1 &
program_pid=$!
window_class=""
for _ in $(seq 1 120); do
  kill -0 "$program_pid" 2>/dev/null || break
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
    # A window listed a moment ago may be gone already (the program's start makes short-lived
    # ones): xprop then fails, and that window is simply not the one looked for.
    owner=$(xprop -id "$id" _NET_WM_PID 2>/dev/null | sed -n 's/^_NET_WM_PID(CARDINAL) = //p') || continue
    [ "$owner" = "$program_pid" ] || continue
    class=$(xprop -id "$id" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = //p') || continue
    if [ -n "$class" ]; then window_class=$class; fi
  done
  [ -n "$window_class" ] && break
  sleep 0.5
done
echo "window class of process $program_pid: ${window_class:-none}"
check "the installed program runs and shows its own window" test -n "$window_class"
check "the window's class matches StartupWMClass=$wm_class" \
  grep -q "\"$wm_class\"" <<<"$window_class"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=""
if [ -z "$window_class" ]; then sed 's/^/  program: /' "$work/program.log" | tail -n 20; fi

# --- the installed services answer the demo media ---------------------------------------------
# A user's start of the service unit: its copy step (reading the scratch root's media), then the
# installed kavun-services with its default folders, both under a scratch home whose XDG data
# folder is not the usual one, on a port the system picks.
installed_media="$root/usr/share/kavun-music/media"
services_home="$work/services-home"
mkdir -p "$services_home"
services_env=(env -i PATH="$PATH" HOME="$services_home" XDG_DATA_HOME="$services_home/data"
  XDG_STATE_HOME="$services_home/state" XDG_CONFIG_HOME="$services_home/config"
  XDG_CACHE_HOME="$services_home/cache")
copy_step=$(sed -n 's/^ExecStartPre=-//p' "$root/usr/share/systemd/user/kavun-services.service" |
  sed 's/\$\$/$/g' | sed "s|/usr/share/kavun-music/media|$root&|g")
user_media="$services_home/data/app.kavun.music/media"
check "the unit's copy step fills the user's media folder" "${services_env[@]}" sh -c "$copy_step"
check "the user's media folder stays writable for uploads" test -w "$user_media"
media_file=$(cd "$installed_media" && find . -type f -printf '%P\n' | sort | sed -n 1p)
media_link=$(cd "$installed_media" && find . -type l -printf '%P\n' | sort | sed -n 1p)
echo "user's own" >"$user_media/$media_file"
"${services_env[@]}" sh -c "$copy_step"
check "a later start keeps the user's files" grep -qx "user's own" "$user_media/$media_file"
cp "$installed_media/$media_file" "$user_media/$media_file"

"${services_env[@]}" "$root/usr/bin/kavun-services" --listen 127.0.0.1:0 >"$work/services.log" 2>&1 &
services_pid=$!
port=""
for _ in $(seq 1 60); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/services.log")
  [ -n "$port" ] || ! kill -0 "$services_pid" 2>/dev/null && break
  sleep 0.5
done
for name in "$media_file" "$media_link"; do
  status=$(curl -s -o "$work/answer" -w '%{http_code}' "http://127.0.0.1:${port:-0}/media/$name" || true)
  check "the installed services answer /media/$name (status ${status:-none})" \
    test "$status" = 200
  check "the answer is the shipped file" cmp -s "$work/answer" "$installed_media/$name"
done
kill "$services_pid" 2>/dev/null || true
wait "$services_pid" 2>/dev/null || true
services_pid=""
if [ -z "$port" ]; then sed 's/^/  services: /' "$work/services.log" | tail -n 20; fi

# --- socket activation -----------------------------------------------------------------------
# The package enables the socket unit for every user: a link in sockets.target.wants of a
# folder the user manager reads units from. Its address is the one the page asks, and the
# service serves the socket it is handed (started here by systemd-socket-activate, which hands
# over a socket as the manager does, without a running manager).
units="$root/usr/share/systemd/user"
check "the socket unit is linked into sockets.target.wants" \
  test "$(readlink "$units/sockets.target.wants/kavun-services.socket")" = ../kavun-services.socket
check "user managers read units from the package's folder" \
  grep -qx /usr/share/systemd/user <<<"$(systemd-analyze --user unit-paths 2>/dev/null)"
# systemd-analyze checks the units as a user manager would load them, the program they start
# included; copies name the program by its path in the scratch root.
mkdir -m 700 "$work/runtime" "$work/units"
cp "$units/kavun-services.socket" "$work/units/"
sed "s|^ExecStart=|&$root|" "$units/kavun-services.service" >"$work/units/kavun-services.service"
check "systemd-analyze verifies the socket and service units" \
  env XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify \
  "$work/units/kavun-services.socket" "$work/units/kavun-services.service"
listen=$(sed -n 's/^ListenStream=//p' "$units/kavun-services.socket")
check "the socket unit listens on the page's address ($listen)" test "$listen" = 127.0.0.1:8787
check "the service is started by its socket, not with the session" \
  test -z "$(sed -n 's/^WantedBy=//p' "$units/kavun-services.service")"
for _ in $(seq 1 240); do
  curl -s -o /dev/null --max-time 1 "http://$listen/" || break
  sleep 0.5
done
service_program="$root$(sed -n 's/^ExecStart=//p' "$units/kavun-services.service")"
# The manager hands its own environment (home and XDG folders) to the services it starts.
"${services_env[@]}" systemd-socket-activate -l "$listen" -E HOME -E XDG_DATA_HOME \
  -E XDG_STATE_HOME -E XDG_CONFIG_HOME -E XDG_CACHE_HOME "$service_program" \
  >"$work/activated.log" 2>&1 &
services_pid=$!
status=""
for _ in $(seq 1 60); do
  status=$(curl -s -o "$work/answer" -w '%{http_code}' "http://$listen/media/$media_file" || true)
  [ "$status" = 200 ] || ! kill -0 "$services_pid" 2>/dev/null && break
  sleep 0.5
done
check "the services answer on the socket they are handed (status ${status:-none})" \
  test "$status" = 200
check "the socket-activated services answer the shipped file" \
  cmp -s "$work/answer" "$installed_media/$media_file"
kill "$services_pid" 2>/dev/null || true
wait "$services_pid" 2>/dev/null || true
services_pid=""
if [ "$status" != 200 ]; then sed 's/^/  activated services: /' "$work/activated.log" | tail -n 20; fi

# --- removal ---------------------------------------------------------------------------------
check "dpkg removes the package" dpkg_in_root --purge kavun-music
left=$(cd "$root" && find . -path ./var -prune -o -type f -print)
check "nothing of the package is left behind" test -z "$left"

[ "$failures" = 0 ] || { echo "$failures desktop check(s) failed" >&2; exit 1; }
echo "desktop integration: all checks passed"
