#!/usr/bin/env bash
# UI browser tests: Debian's Chromium (through playwright-core) on the built bundle, with the
# Firebase Auth emulator as the sign-in peer. The bundle is served by the real host's local UI
# server (the built program under Xvfb) when it is built and port 3001 is free; otherwise by a
# static server over out/ with the same address rules. UI_BASE_URL overrides both.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
host="$root/${BUILD_DIR:-build}/kavun-music"

if [ ! -f out/index.html ]; then
  (cd ui && npm run --silent build)
fi

port_taken() { (exec 3<>/dev/tcp/127.0.0.1/3001) 2>/dev/null; }

runner_pid=""
stop_host() {
  [ -n "$runner_pid" ] || return 0
  # End the program started below (its Xvfb wrapper then exits and removes the display).
  for child in $(ps -o pid= --ppid "$runner_pid" 2>/dev/null); do
    if [ "$(ps -o comm= -p "$child" 2>/dev/null)" = "kavun-music" ]; then kill "$child" 2>/dev/null || true; fi
  done
  wait "$runner_pid" 2>/dev/null || true
}
trap stop_host EXIT

if [ -z "${UI_BASE_URL:-}" ] && [ -x "$host" ] && command -v xvfb-run >/dev/null && ! port_taken; then
  log=$(mktemp -t kavun-ui-host.XXXXXX.log)
  xvfb-run -a -s "-screen 0 1280x1024x24" "$host" >"$log" 2>&1 &
  runner_pid=$!
  for _ in $(seq 1 120); do
    if curl -sf -o /dev/null http://localhost:3001/; then break; fi
    sleep 0.5
  done
  if curl -sf -o /dev/null http://localhost:3001/; then
    export UI_BASE_URL=http://localhost:3001
    echo "browser tests: bundle served by the host's local UI server ($host)"
  else
    echo "browser tests: the host did not answer on port 3001 (log: $log); using the static server"
    stop_host
    runner_pid=""
  fi
fi
[ -n "${UI_BASE_URL:-}" ] || echo "browser tests: bundle served by the static server over out/"

cd ui
node --test --test-concurrency=1 tests/browser/*.test.mjs
