#!/usr/bin/env bash
# UI browser tests: Debian's Chromium (through playwright-core) on the built bundle, with the
# Firebase Auth emulator as the sign-in peer. The bundle is served by the real host's local UI
# server: the built program under Xvfb on port 3001. When the program is not built, 3001 stays
# taken, or the program does not answer there, the suite fails (it does not fall back to
# another server, which would pass without the host). UI_BASE_URL points the tests at a server
# of the caller's choosing instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
host="$root/${BUILD_DIR:-build}/kavun-music"

if [ ! -f out/index.html ]; then
  (cd ui && npm run --silent build)
fi

port_taken() { (exec 3<>/dev/tcp/127.0.0.1/3001) 2>/dev/null; }
fail() {
  echo "browser tests: $*" >&2
  exit 1
}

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

if [ -z "${UI_BASE_URL:-}" ]; then
  [ -x "$host" ] || fail "$host is not built (make build)"
  command -v xvfb-run >/dev/null || fail "xvfb-run is missing (apt-get install xvfb)"
  # Another suite's or a developer's program may be closing: give it a minute.
  for _ in $(seq 1 120); do
    port_taken || break
    sleep 0.5
  done
  port_taken && fail "port 3001 is still taken after a minute (a running kavun-music?); stop it"
  log=$(mktemp -t kavun-ui-host.XXXXXX.log)
  xvfb-run -a -s "-screen 0 1280x1024x24" "$host" >"$log" 2>&1 &
  runner_pid=$!
  for _ in $(seq 1 120); do
    if curl -sf -o /dev/null http://localhost:3001/; then break; fi
    kill -0 "$runner_pid" 2>/dev/null || break
    sleep 0.5
  done
  if ! curl -sf -o /dev/null http://localhost:3001/; then
    tail -n 20 "$log" | sed 's/^/  kavun-music: /' >&2
    fail "the built host did not answer on port 3001 (log: $log)"
  fi
  export UI_BASE_URL=http://localhost:3001
  echo "browser tests: bundle served by the host's local UI server ($host)"
else
  echo "browser tests: bundle served by $UI_BASE_URL"
fi

cd ui
node --test --test-concurrency=1 tests/browser/*.test.mjs
