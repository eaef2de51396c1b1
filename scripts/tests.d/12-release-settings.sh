#!/usr/bin/env bash
# Release builds take production sign-in settings only: `make package` and `make release` refuse
# to build when the Firebase Auth emulator's address or a demo project is among the UI's release
# settings, before anything is built; production settings pass; and a release bundle carries
# none of the local profile's values while a local one does.
set -euo pipefail
cd "$(dirname "$0")/../.."

failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# Production-looking settings; each case below spoils one of them.
good=(VITE_FIREBASE_API_KEY=AIzaSyA-0123456789abcdefghijklmnopqrstu
      VITE_FIREBASE_AUTH_DOMAIN=kavun-music.firebaseapp.com
      VITE_FIREBASE_PROJECT_ID=kavun-music
      VITE_FIREBASE_APP_ID=1:123456789012:web:0123456789abcdef012345
      VITE_FIREBASE_AUTH_EMULATOR_URL=)

stamp=$(stat -c %Y out/index.html 2>/dev/null || echo none)
# `make package` once, as a person runs it (its dependency step takes a while); the other cases
# run the UI step that `make package` and `make release` start with.
while IFS='|' read -r command spoiled expected; do
  output=$(env "${good[@]}" "$spoiled" $command 2>&1) && status=0 || status=$?
  if [ "$status" -ne 0 ] && grep -qF "$expected" <<<"$output"; then
    pass "$command refuses $spoiled"
  else
    fail "$command with $spoiled: status $status, output:"
    tail -n 20 <<<"$output"
  fi
done <<'CASES'
make --no-print-directory package|VITE_FIREBASE_AUTH_EMULATOR_URL=http://127.0.0.1:9099|VITE_FIREBASE_AUTH_EMULATOR_URL is set
bash scripts/build-ui.sh release|VITE_FIREBASE_AUTH_EMULATOR_URL=http://localhost:9099|VITE_FIREBASE_AUTH_EMULATOR_URL is set
bash scripts/build-ui.sh release|VITE_FIREBASE_PROJECT_ID=demo-kavun|VITE_FIREBASE_PROJECT_ID names a demo project
bash scripts/build-ui.sh release|VITE_FIREBASE_AUTH_DOMAIN=demo-kavun.firebaseapp.com|VITE_FIREBASE_AUTH_DOMAIN names a demo project
bash scripts/build-ui.sh release|VITE_FIREBASE_PROJECT_ID=|VITE_FIREBASE_PROJECT_ID is not set
bash scripts/build-ui.sh release|VITE_MUSIC_API_BASE=http://127.0.0.1:9099|VITE_MUSIC_API_BASE holds the Auth emulator's address
CASES
if grep -qF "build-ui.sh release" <<<"$(make --no-print-directory -n release)"; then
  pass "make release builds the UI's release profile"
else
  fail "make release does not build the UI's release profile"
fi
if [ "$(stat -c %Y out/index.html 2>/dev/null || echo none)" = "$stamp" ]; then
  pass "a refused build leaves the built UI as it was"
else
  fail "a refused build changed out/"
fi

if env "${good[@]}" node scripts/check-release-settings.mjs; then
  pass "production settings are accepted"
else
  fail "production settings were refused"
fi

# The built bundle of the local profile (make build) carries the emulator and demo project, and
# the release check on the finished build sees them.
if [ -d out ] && ! node scripts/check-release-settings.mjs --out out 2>/dev/null; then
  pass "the release check finds the local profile's values in a local build"
else
  fail "the release check did not find the local profile's values in out/"
fi

[ "$failures" -eq 0 ] || { echo "$failures release-settings check(s) failed"; exit 1; }
