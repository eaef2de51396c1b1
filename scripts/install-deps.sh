#!/usr/bin/env bash
# Installs everything the build, the app and the test suites need on Debian 12.
# Idempotent: packages already present are skipped, npm ci runs only when the lock changed.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  build-essential cmake pkg-config ninja-build clang-format clang-tidy
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver libepoxy-dev
  nlohmann-json3-dev libbrotli-dev libsodium-dev libcurl4-openssl-dev libasio-dev
  libspdlog-dev libarchive-dev libcpp-httplib-dev libboost1.81-dev libsqlite3-dev libpq-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus-x11 at-spi2-core nginx wrk minisign postgresql
  chromium nodejs npm curl ca-certificates openssl
  sox libsox-fmt-mp3 ffmpeg imagemagick
  # H.264 and AAC decoders for the web view's media elements (MP4 videos); the ASF demuxer
  # (".wma") is in the "ugly" set; the web view also asks for "fakevideosink" and WebVTT ("bad")
  gstreamer1.0-libav gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # desktop integration: entry and metadata validators, icon rendering, package tools, media keys
  desktop-file-utils appstream librsvg2-bin lintian dpkg-dev file fakeroot playerctl x11-utils
  # the services' user units: systemd-analyze verifies them, systemd-socket-activate hands over a
  # socket as the user manager does
  systemd
  # the player benchmark's sound server: every browser plays to the same null sink
  pulseaudio pulseaudio-utils
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node may come from outside Debian's packages on some machines; accept any working node >= 20.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs/}"); missing=("${missing[@]/npm/}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f ui/package-lock.json ]; then
  stamp=ui/node_modules/.lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    (cd ui && npm ci --no-audit --no-fund)
    cp ui/package-lock.json "$stamp"
  fi
fi
