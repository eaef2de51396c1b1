#!/usr/bin/env bash
# Starts or removes a throw-away S3-compatible object store on loopback: OpenStack Swift
# (account, container and object servers on one-replica rings, one device each) behind its
# proxy with the S3 API and tempauth, and memcached for the proxy.
#   object-store.sh start STATE_DIR   writes STATE_DIR/s3.env (endpoint, bucket, key, secret)
#   object-store.sh stop STATE_DIR    stops what start started and deletes its files
#   object-store.sh available         exit 0 when the Debian packages are installed
#   object-store.sh start-if-available STATE_DIR   start, or say why not and do nothing
# The bucket "kavun-media" is created through Swift's own API (a container is a bucket).
# Everything listens on 127.0.0.1 only; the servers run in the foreground, one process each
# (workers = 0), so their ids are the ones recorded here.
set -euo pipefail
action=${1:?start, stop or available}
state=${2:-}
# The servers are given absolute paths: they do not run in this folder.
[ -n "$state" ] && state=$(realpath -m "$state")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

available() {
  command -v swift-proxy-server >/dev/null && command -v swift-object-server >/dev/null &&
    command -v swift-ring-builder >/dev/null && command -v memcached >/dev/null
}

write_server_conf() {  # kind port
  cat > "$state/swift/$1-server.conf" <<EOF
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = $2
workers = 0
user = $(id -un)
swift_dir = $state/swift
devices = $state/swift/devices
mount_check = false
log_name = $1-server
log_level = WARNING

[pipeline:main]
pipeline = $1-server

[app:$1-server]
use = egg:swift#$1
EOF
  [ "$1" = object ] || return 0
  # The container updater and replicators are not run: with one replica nothing needs them,
  # and listings are written synchronously by the object server.
  cat >> "$state/swift/$1-server.conf" <<EOF

[object-replicator]
[object-updater]
[object-auditor]
EOF
}

write_proxy_conf() {  # port memcached-port
  cat > "$state/swift/proxy-server.conf" <<EOF
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = $1
workers = 0
user = $(id -un)
swift_dir = $state/swift
log_name = proxy-server
log_level = WARNING

[pipeline:main]
pipeline = catch_errors gatekeeper healthcheck proxy-logging cache listing_formats s3api tempauth proxy-logging proxy-server

[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true

[filter:tempauth]
use = egg:swift#tempauth
# The S3 access key is "account:user", the secret this key.
user_kavun_media = $S3_SECRET .admin

[filter:s3api]
use = egg:swift#s3api
location = us-east-1

[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:$2

[filter:catch_errors]
use = egg:swift#catch_errors

[filter:gatekeeper]
use = egg:swift#gatekeeper

[filter:healthcheck]
use = egg:swift#healthcheck

[filter:proxy-logging]
use = egg:swift#proxy_logging

[filter:listing_formats]
use = egg:swift#listing_formats
EOF
}

build_ring() {  # kind port
  local builder="$state/swift/$1.builder"
  swift-ring-builder "$builder" create 6 1 1 > /dev/null
  swift-ring-builder "$builder" add "r1z1-127.0.0.1:$2/d1" 100 > /dev/null
  swift-ring-builder "$builder" rebalance > /dev/null
}

start() {
  available || { echo "Swift or memcached is not installed (scripts/cluster/install-deps.sh)" >&2; exit 1; }
  stop
  mkdir -p "$state/swift/devices/d1" "$state/logs" "$state/pids"
  # The key of the store's only account; fresh per run.
  S3_SECRET=$(head -c 18 /dev/urandom | base64 | tr '+/' 'ab')
  cat > "$state/swift/swift.conf" <<EOF
[swift-hash]
swift_hash_path_prefix = kavun-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')
swift_hash_path_suffix = cluster

[storage-policy:0]
name = one-replica
default = yes
EOF
  local memcached_port account_port container_port object_port proxy_port
  memcached_port=$(free_port); claim_port "$memcached_port"
  account_port=$(free_port); claim_port "$account_port"
  container_port=$(free_port); claim_port "$container_port"
  object_port=$(free_port); claim_port "$object_port"
  proxy_port=$(free_port); claim_port "$proxy_port"
  build_ring account "$account_port"
  build_ring container "$container_port"
  build_ring object "$object_port"
  write_server_conf account "$account_port"
  write_server_conf container "$container_port"
  write_server_conf object "$object_port"
  write_proxy_conf "$proxy_port" "$memcached_port"

  local memcached_user=()
  [ "$(id -u)" -eq 0 ] && memcached_user=(-u root)
  spawn "$state" memcached memcached -l 127.0.0.1 -p "$memcached_port" -U 0 -m 32 "${memcached_user[@]}"
  for kind in account container object; do
    spawn "$state" "swift-$kind" "swift-$kind-server" "$state/swift/$kind-server.conf"
  done
  spawn "$state" swift-proxy swift-proxy-server "$state/swift/proxy-server.conf"
  local endpoint="http://127.0.0.1:$proxy_port"
  wait_http "$endpoint/healthcheck" 240 || { tail -n 30 "$state"/logs/swift-*.log >&2; exit 1; }

  # The bucket, made through Swift's own API with a tempauth token.
  local headers token storage_url
  for _ in $(seq 1 50); do
    headers=$(curl -s -D - -o /dev/null -H "X-Auth-User: kavun:media" -H "X-Auth-Key: $S3_SECRET" \
      "$endpoint/auth/v1.0" || true)
    token=$(printf '%s' "$headers" | tr -d '\r' | awk -F': ' 'tolower($1)=="x-auth-token" {print $2}')
    storage_url=$(printf '%s' "$headers" | tr -d '\r' | awk -F': ' 'tolower($1)=="x-storage-url" {print $2}')
    [ -n "$token" ] && break
    sleep 0.2
  done
  [ -n "$token" ] || { echo "Swift gave no token" >&2; tail -n 30 "$state"/logs/swift-*.log >&2; exit 1; }
  local made=""
  for _ in $(seq 1 50); do
    made=$(curl -s -o /dev/null -w '%{http_code}' -X PUT -H "X-Auth-Token: $token" \
      "$storage_url/kavun-media" || true)
    case "$made" in 201|202) break ;; esac
    sleep 0.2
  done
  case "$made" in 201|202) ;; *) echo "cannot create the bucket (HTTP $made)" >&2; exit 1 ;; esac
  umask 077
  cat > "$state/s3.env" <<EOF
KAVUN_S3_ENDPOINT=$endpoint
KAVUN_S3_BUCKET=kavun-media
KAVUN_S3_REGION=us-east-1
KAVUN_S3_ACCESS_KEY_ID=kavun:media
KAVUN_S3_SECRET_ACCESS_KEY=$S3_SECRET
EOF
}

stop() {
  [ -n "$state" ] || { echo "state folder missing" >&2; exit 2; }
  for name in swift-proxy swift-object swift-container swift-account memcached; do
    stop_spawned "$state" "$name"
  done
  rm -rf "$state/swift" "$state/s3.env"
}

case "$action" in
  available) available ;;
  start-if-available)
    if available; then start; else echo "Swift is not installed: the S3 tests skip"; fi ;;
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|start-if-available|stop STATE_DIR | available" >&2; exit 2 ;;
esac
