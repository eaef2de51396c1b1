#!/usr/bin/env bash
# Starts the whole local stack and the app on it, all on this machine:
#   - kavun-services on 127.0.0.1:8787: community API, music API, the demo media under /media
#     and the development sign-in endpoints under /dev/oauth, over a SQLite file;
#   - the Firebase Auth emulator on 127.0.0.1:9099 (project demo-kavun; hub 4400, logging 4500);
#   - the app (build/kavun-music, UI server on localhost:3001) with its Google sign-in endpoints
#     pointed at the development ones.
# Closing the app stops the other two. Data stays in $KAVUN_STACK_DIR (default build/stack):
# kavun-services.sqlite3, auth-emulator/ (accounts, saved on exit), logs/. The demo media and
# uploads live in build/media. KAVUN_YOUTUBE_API_KEY, when set, makes search and trending ask
# YouTube instead of the offline index.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build="$root/${BUILD_DIR:-build}"
stack=${KAVUN_STACK_DIR:-$build/stack}
media="$build/media"
services_url=http://127.0.0.1:8787
emulator_url=http://127.0.0.1:9099
mkdir -p "$stack/logs" "$stack/auth-emulator"

answers() { curl -s -o /dev/null --max-time 2 "$1"; }
for url in "$services_url/" "$emulator_url/"; do
  if answers "$url"; then
    echo "run: $url is already in use; stop whatever runs there first" >&2
    exit 1
  fi
done

node scripts/catalogue/generate.mjs media --dir "$media"

services_pid=""
emulator_pid=""
stop_stack() {
  # Only the two processes started below (the emulator with its own process group).
  if [ -n "$emulator_pid" ]; then kill -TERM -- "-$emulator_pid" 2>/dev/null || true; fi
  if [ -n "$services_pid" ]; then kill -TERM "$services_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
trap stop_stack EXIT
trap 'exit 130' INT TERM

"$build/kavun-services" --listen 127.0.0.1:8787 \
  --database "$stack/kavun-services.sqlite3" \
  --media-dir "$media" --media-base-url "$services_url/media" \
  --firebase-project demo-kavun --auth-emulator --dev-sign-in \
  >"$stack/logs/services.log" 2>&1 &
services_pid=$!

import=()
if [ -f "$stack/auth-emulator/firebase-export-metadata.json" ]; then
  import=(--import "$stack/auth-emulator")
fi
(cd ui && NO_UPDATE_NOTIFIER=1 FIREBASE_CLI_DISABLE_UPDATE_CHECK=true CI=true exec setsid \
  node node_modules/firebase-tools/lib/bin/firebase.js emulators:start --only auth \
  --project demo-kavun "${import[@]}" --export-on-exit "$stack/auth-emulator") \
  >"$stack/logs/auth-emulator.log" 2>&1 &
emulator_pid=$!

for _ in $(seq 1 240); do
  if answers "$services_url/api/v1/trending/music?lang=vi&limit=1&offset=0" &&
    answers "$emulator_url/"; then
    break
  fi
  if ! kill -0 "$services_pid" 2>/dev/null || ! kill -0 "$emulator_pid" 2>/dev/null; then
    echo "run: the local stack did not start; see $stack/logs/" >&2
    exit 1
  fi
  sleep 0.5
done
echo "local stack: services $services_url, Auth emulator $emulator_url, data in $stack"

# The development OAuth client: the stand-in endpoints accept any client, and the values are
# not secrets.
KAVUN_GOOGLE_AUTH_URL="$services_url/dev/oauth/authorize" \
  KAVUN_GOOGLE_TOKEN_URL="$services_url/dev/oauth/token" \
  KAVUN_GOOGLE_USERINFO_URL="$services_url/dev/oauth/userinfo" \
  GOOGLE_OAUTH_CLIENT_ID=kavun-local-development \
  GOOGLE_CLIENT_SECRET=kavun-local-development \
  "$build/kavun-music" "$@"
