#!/usr/bin/env bash
# A whole kavun-services deployment on loopback, from Debian's packages:
#   - PostgreSQL: a primary and a streaming hot standby (pg_basebackup from the primary);
#   - the object store for uploads: Swift with its S3 API (object-store.sh);
#   - kavun-services instances: WRITERS over the primary, READERS over the standby, all
#     keeping uploads in the object store's bucket;
#   - HAProxy in front, with health checks: the open reads (GET public-channels,
#     channel-stats, track-plays, channel-tracks) go to the standby's instances, everything
#     else to the primary's.
# Usage:
#   cluster.sh up STATE_DIR             start it all; writes STATE_DIR/cluster.env
#   cluster.sh down STATE_DIR           stop it all and delete its data
#   cluster.sh kill STATE_DIR NAME      SIGKILL one instance (names: w1, w2, …, r1, …)
#   cluster.sh start STATE_DIR NAME     start that instance again, wait until it answers
# Settings (environment): CLUSTER_WRITERS (2), CLUSTER_READERS (1), BUILD_DIR (build),
# CLUSTER_PLAYED_PER_MINUTE (60), KAVUN_PG_FSYNC (off: the servers are thrown away).
# PostgreSQL refuses to run as root, so under root its clusters belong to the system user
# kavun-test (created when missing), as for the service tests.
set -euo pipefail
action=${1:?up, down, kill or start}
state=$(realpath -m "${2:?state folder}")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$here/lib.sh"
BIN=${KAVUN_SERVICES_BIN:-$repo/${BUILD_DIR:-build}/kavun-services}
pg_user=kavun-test

pg_bin() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -n "$dir" ] || { echo "PostgreSQL server binaries not found (apt-get install postgresql)" >&2; exit 1; }
  echo "$dir"
}
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u "$pg_user" -- "$@"; else "$@"; fi; }

start_postgres() {  # writes PRIMARY_URL and STANDBY_URL to cluster.env
  local bin data primary_port standby_port
  bin=$(pg_bin)
  if [ "$(id -u)" -eq 0 ] && ! id "$pg_user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$pg_user"
  fi
  # The data lives in /tmp, where the owner reaches it whatever the repository's permissions.
  data=$(mktemp -d /tmp/kavun-cluster-pg.XXXXXX)
  [ "$(id -u)" -eq 0 ] && chown "$pg_user" "$data"
  echo "$data" > "$state/pg-data"
  as_pg "$bin/initdb" -D "$data/primary" -A trust -U postgres --no-locale -E UTF8 --no-sync \
    > "$state/logs/initdb.log" 2>&1 || { cat "$state/logs/initdb.log" >&2; exit 1; }
  primary_port=$(free_port); claim_port "$primary_port"
  standby_port=$(free_port); claim_port "$standby_port"
  local common="-c listen_addresses=127.0.0.1 -c fsync=${KAVUN_PG_FSYNC:-off} -c max_connections=400"
  as_pg "$bin/pg_ctl" -D "$data/primary" -l "$data/primary.log" -w -t 60 start \
    -o "-p $primary_port -k $data $common -c wal_level=replica -c max_wal_senders=4" > /dev/null ||
    { cat "$data/primary.log" >&2; exit 1; }
  # -R writes primary_conninfo and standby.signal: the copy starts as a streaming standby.
  as_pg "$bin/pg_basebackup" -h 127.0.0.1 -p "$primary_port" -U postgres -D "$data/standby" \
    -R -X stream --checkpoint=fast > "$state/logs/basebackup.log" 2>&1 ||
    { cat "$state/logs/basebackup.log" >&2; exit 1; }
  as_pg "$bin/pg_ctl" -D "$data/standby" -l "$data/standby.log" -w -t 60 start \
    -o "-p $standby_port -k $data $common -c hot_standby=on" > /dev/null ||
    { cat "$data/standby.log" >&2; exit 1; }
  {
    echo "PRIMARY_URL=postgresql://postgres@127.0.0.1:$primary_port/postgres"
    echo "STANDBY_URL=postgresql://postgres@127.0.0.1:$standby_port/postgres"
  } >> "$state/cluster.env"
}

stop_postgres() {
  [ -f "$state/pg-data" ] || return 0
  local data
  data=$(cat "$state/pg-data")
  for node in standby primary; do
    [ -d "$data/$node" ] &&
      as_pg "$(pg_bin)/pg_ctl" -D "$data/$node" -m immediate -w stop > /dev/null 2>&1 || true
  done
  rm -rf "$data" "$state/pg-data"
}

# The standby has replayed everything the primary had written when this was called.
wait_standby_caught_up() {
  source "$state/cluster.env"
  local lsn
  lsn=$(psql -XAtq "$PRIMARY_URL" -c "SELECT pg_current_wal_lsn()")
  for _ in $(seq 1 300); do
    [ "$(psql -XAtq "$STANDBY_URL" -c "SELECT pg_last_wal_replay_lsn() >= '$lsn'::pg_lsn")" = t ] &&
      return 0
    sleep 0.1
  done
  echo "the standby did not catch up" >&2
  return 1
}

# Writes STATE/instances/NAME.sh, the command that runs one instance in the foreground.
write_instance() {  # name port database-url
  mkdir -p "$state/instances" "$state/media-$1"
  cat > "$state/instances/$1.sh" <<EOF
#!/usr/bin/env bash
set -a
source "$state/s3.env"
set +a
exec "$BIN" --listen 127.0.0.1:$2 --database "$3" \\
  --firebase-project kavun-cluster --auth-emulator \\
  --client-address-header X-Forwarded-For --played-per-minute ${CLUSTER_PLAYED_PER_MINUTE:-60} \\
  --media-dir "$state/media-$1" --media-store s3://\$KAVUN_S3_BUCKET \\
  --media-base-url "$BALANCER/media" --workers 8 --max-connections 64
EOF
  chmod +x "$state/instances/$1.sh"
  echo "INSTANCE_${1}_PORT=$2" >> "$state/cluster.env"
}

start_instance() {  # name
  source "$state/cluster.env"
  local port_var="INSTANCE_${1}_PORT"
  local port=${!port_var:?unknown instance $1}
  spawn "$state" "$1" "$state/instances/$1.sh"
  wait_http "http://127.0.0.1:$port/api/music/public-channels" 60 ||
    { tail -n 20 "$state/logs/$1.log" >&2; return 1; }
}

write_haproxy() {  # balancer-port stats-port
  source "$state/cluster.env"
  local writers="" readers="" backups=""
  for name in $WRITERS; do
    local port_var="INSTANCE_${name}_PORT"
    writers+="  server $name 127.0.0.1:${!port_var} check"$'\n'
    backups+="  server $name 127.0.0.1:${!port_var} check backup"$'\n'
  done
  for name in $READERS; do
    local port_var="INSTANCE_${name}_PORT"
    readers+="  server $name 127.0.0.1:${!port_var} check"$'\n'
  done
  [ -n "$readers" ] || { readers=$writers; backups=""; }
  cat > "$state/haproxy.cfg" <<EOF
global
  maxconn 1024

defaults
  mode http
  option httplog
  timeout connect 2s
  timeout client 30s
  timeout server 30s
  timeout http-request 30s
  # A refused or lost connection is tried again, on another instance from the second try on.
  retries 3
  option redispatch 1
  # Whole requests are held so they can be sent again; a request that may have been acted on
  # (sent, then no answer) is only sent again when repeating it changes nothing.
  option http-buffer-request
  retry-on conn-failure empty-response response-timeout 502 503
  option forwardfor
  http-reuse safe
  # Health: an instance is out after two failed checks half a second apart; its connections
  # are closed at once so no request waits on a dead instance.
  default-server inter 500ms fall 2 rise 2 on-marked-down shutdown-sessions
  option httpchk GET /api/music/public-channels

frontend api
  bind 127.0.0.1:$1
  acl reading method GET HEAD
  acl open_read path_beg /api/music/public-channels /api/music/channel-stats /api/music/track-plays /api/music/channel-tracks/
  use_backend readers if reading open_read
  default_backend writers

backend writers
  balance roundrobin
  # Creating a playlist, a like, a report or a play count may have been acted on when the
  # answer is lost: such requests are only tried again when the connection failed. Reads,
  # deletes, adding a track (kept once) and uploads (stored by content) are safe to repeat.
  acl repeatable method GET HEAD DELETE PUT
  acl repeatable path_reg ^/api/music/playlists/[^/]+/tracks\$
  acl repeatable path /api/v1/music/upload-local
  http-request disable-l7-retry unless repeatable
$writers
backend readers
  balance roundrobin
$readers$backups
listen stats
  bind 127.0.0.1:$2
  stats enable
  stats uri /stats
EOF
}

up() {
  [ -x "$BIN" ] || { echo "missing $BIN (build first)" >&2; exit 1; }
  for tool in haproxy psql; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/cluster/install-deps.sh)" >&2; exit 1; }
  done
  down
  mkdir -p "$state/logs" "$state/pids"
  : > "$state/cluster.env"
  start_postgres
  bash "$here/object-store.sh" start "$state"
  local balancer_port stats_port
  balancer_port=$(free_port); claim_port "$balancer_port"
  stats_port=$(free_port); claim_port "$stats_port"
  BALANCER="http://127.0.0.1:$balancer_port"
  local writers="" readers=""
  source "$state/cluster.env"
  for i in $(seq 1 "${CLUSTER_WRITERS:-2}"); do
    local port; port=$(free_port); claim_port "$port"
    write_instance "w$i" "$port" "$PRIMARY_URL"
    writers+="w$i "
  done
  for i in $(seq 1 "${CLUSTER_READERS:-1}"); do
    [ "${CLUSTER_READERS:-1}" -gt 0 ] || break
    local port; port=$(free_port); claim_port "$port"
    write_instance "r$i" "$port" "$STANDBY_URL"
    readers+="r$i "
  done
  {
    echo "BALANCER=$BALANCER"
    echo "STATS=http://127.0.0.1:$stats_port/stats"
    echo "WRITERS=\"${writers% }\""
    echo "READERS=\"${readers% }\""
  } >> "$state/cluster.env"
  # The primary's instances migrate the schema; the standby's only check that it arrived.
  for name in $writers; do start_instance "$name"; done
  wait_standby_caught_up
  for name in $readers; do start_instance "$name"; done
  write_haproxy "$balancer_port" "$stats_port"
  haproxy -c -q -f "$state/haproxy.cfg"
  spawn "$state" haproxy haproxy -db -f "$state/haproxy.cfg"
  wait_http "$BALANCER/api/music/public-channels" 30
  echo "cluster up: balancer $BALANCER, writers: ${writers% }, readers: ${readers% }"
}

down() {
  if [ -d "$state/pids" ]; then
    stop_spawned "$state" haproxy
    for pid_file in "$state"/pids/w* "$state"/pids/r*; do
      [ -e "$pid_file" ] && stop_spawned "$state" "$(basename "$pid_file")"
    done
  fi
  [ -d "$state" ] && bash "$here/object-store.sh" stop "$state"
  stop_postgres
  rm -rf "$state"
}

case "$action" in
  up) up ;;
  down) down ;;
  kill) stop_spawned "$state" "${3:?instance name}" KILL ;;
  start) start_instance "${3:?instance name}" ;;
  caught-up) wait_standby_caught_up ;;
  *) echo "usage: $0 up|down|kill|start|caught-up STATE_DIR [NAME]" >&2; exit 2 ;;
esac
