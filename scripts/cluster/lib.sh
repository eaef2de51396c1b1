# Shared by the cluster scripts: free loopback ports, background servers with pid files, and
# waiting for an address to answer. Sourced, not run.

# A loopback port nothing listens on, never one handed out before in this shell's run.
declare -gA KAVUN_PORTS_GIVEN=()
free_port() {
  local port
  for _ in $(seq 1 100); do
    port=$((20000 + RANDOM % 30000))
    [ -n "${KAVUN_PORTS_GIVEN[$port]:-}" ] && continue
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    echo "$port"
    return 0
  done
  echo "no free port" >&2
  return 1
}
# Callers write `p=$(free_port); claim_port $p` because $(…) runs in a subshell.
claim_port() { KAVUN_PORTS_GIVEN[$1]=1; }

# spawn STATE NAME COMMAND…: runs the command in the background, output to
# STATE/logs/NAME.log, its process id in STATE/pids/NAME.
spawn() {
  local state=$1 name=$2
  shift 2
  mkdir -p "$state/logs" "$state/pids"
  "$@" >> "$state/logs/$name.log" 2>&1 < /dev/null &
  echo $! > "$state/pids/$name"
}

# stop_spawned STATE NAME [SIGNAL]: signals the recorded process (TERM by default) and waits
# up to 10 s for it to end, then kills it.
stop_spawned() {
  local state=$1 name=$2 signal=${3:-TERM} pid
  [ -f "$state/pids/$name" ] || return 0
  pid=$(cat "$state/pids/$name")
  rm -f "$state/pids/$name"
  kill -s "$signal" "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -s KILL "$pid" 2>/dev/null || true
}

# wait_http URL SECONDS: true once the address answers any HTTP status.
wait_http() {
  local url=$1 deadline=$((SECONDS + $2))
  while [ $SECONDS -lt "$deadline" ]; do
    curl -s -o /dev/null --max-time 2 "$url" && return 0
    sleep 0.2
  done
  echo "no answer from $url" >&2
  return 1
}
