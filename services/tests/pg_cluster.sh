#!/usr/bin/env bash
# Starts or removes a throw-away PostgreSQL cluster for the service tests.
#   pg_cluster.sh start STATE_DIR   initdb + start on a free loopback port; writes STATE_DIR/url
#   pg_cluster.sh stop STATE_DIR    stops the server and deletes the cluster
# Tests run with fsync off (their server is thrown away); KAVUN_PG_FSYNC=on keeps PostgreSQL's
# durable default, for benchmarks.
# PostgreSQL refuses to run as root, so under root the cluster belongs to the system user
# kavun-test, created here when missing.
set -euo pipefail
action=${1:?start or stop}
state=${2:?state folder}
user=kavun-test

pg_bin() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -n "$dir" ] || { echo "PostgreSQL server binaries not found (apt-get install postgresql)" >&2; exit 1; }
  echo "$dir"
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start() {
  stop_quietly
  mkdir -p "$state"
  if [ "$(id -u)" -eq 0 ] && ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  fi
  local bin data port
  bin=$(pg_bin)
  data=$(mktemp -d /tmp/kavun-pg.XXXXXX)
  [ "$(id -u)" -eq 0 ] && chown "$user" "$data"
  echo "$data" > "$state/data"
  as_owner "$bin/initdb" -D "$data/cluster" -A trust -U postgres --no-locale -E UTF8 --no-sync \
    > "$state/initdb.log" 2>&1 || { cat "$state/initdb.log" >&2; exit 1; }
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 20000))
    port_free "$port" || continue
    if as_owner "$bin/pg_ctl" -D "$data/cluster" -l "$data/server.log" -w -t 30 start \
         -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c fsync=${KAVUN_PG_FSYNC:-off} -c max_connections=1000" \
         > /dev/null 2>&1; then
      echo "postgresql://postgres@127.0.0.1:$port/postgres" > "$state/url"
      return 0
    fi
  done
  cat "$data/server.log" >&2 || true
  exit 1
}

stop_quietly() {
  [ -f "$state/data" ] || return 0
  local data
  data=$(cat "$state/data")
  if [ -d "$data/cluster" ]; then
    as_owner "$(pg_bin)/pg_ctl" -D "$data/cluster" -m immediate -w stop > /dev/null 2>&1 || true
  fi
  rm -rf "$data" "$state"
}

case "$action" in
  start) start ;;
  stop) stop_quietly ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
