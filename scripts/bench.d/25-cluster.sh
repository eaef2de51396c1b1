#!/usr/bin/env bash
# kavun-services behind HAProxy (scripts/cluster/cluster.sh, PostgreSQL primary with fsync on),
# with one instance and then with two: requests per second through the balancer for an open
# read (GET public-channels, 5 channels) and a signed write (a track added to a playlist), beside
# the single instance asked directly. Installs the cluster's packages when missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
SECONDS_EACH=${BENCH_SECONDS:-10}
CONNECTIONS=${BENCH_CONNECTIONS:-16}
[ -x "$BUILD_DIR/kavun-services" ] || { echo "missing $BUILD_DIR/kavun-services (build first)"; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed"; exit 1; }
bash scripts/cluster/install-deps.sh

work=$(mktemp -d /tmp/kavun-cluster-bench.XXXXXX)
state="$work/cluster"
cleanup() { bash scripts/cluster/cluster.sh down "$state" > /dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

b64url() { base64 -w0 | tr '+/' '-_' | tr -d '='; }
now=$(date +%s)
# The instances run in Auth emulator mode so the figures measure the service, not a key fetch.
token="$(printf '{"alg":"none","typ":"JWT"}' | b64url).$(printf \
  '{"iss":"https://securetoken.google.com/kavun-cluster","aud":"kavun-cluster","iat":%d,"exp":%d,"sub":"bench-user"}' \
  "$now" $((now + 7200)) | b64url)."

seed() {  # base-url: 5 published playlists of 10 tracks; sets playlist_id
  local base="$1/api/music" id
  for p in 1 2 3 4 5; do
    id=$(curl -s -X POST "$base/playlists" -H "Authorization: Bearer $token" \
      -H 'Content-Type: application/json' -d "{\"name\":\"Bench $p\"}" | sed -E 's/.*"id":"([^"]+)".*/\1/')
    playlist_id=$id
    curl -s -o /dev/null -X POST "$base/publish/$id" -H "Authorization: Bearer $token" \
      -H 'Content-Type: application/json' -d '{"action":"publish","genre":"bench"}'
    for t in $(seq 1 10); do
      curl -s -o /dev/null -X POST "$base/playlists/$id/tracks" -H "Authorization: Bearer $token" \
        -H 'Content-Type: application/json' \
        -d "{\"track\":{\"id\":\"yt_$p$t\",\"title\":\"Track $t\",\"artist\":\"Bench\",\"audioUrl\":\"yt:$p$t\",\"durationSec\":200,\"source\":\"youtube\"}}"
    done
  done
}

export BENCH_TOKEN=$token  # read by scripts/bench/add-track.lua

rps() {  # url [wrk args…]: requests per second, with the count of failed answers if any
  local url=$1; shift
  wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_EACH}s" "$@" "$url" > "$work/wrk.txt"
  local value errors
  value=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")
  errors=$(awk '/Non-2xx/ {print $NF}' "$work/wrk.txt")
  echo "${value}${errors:+ ($errors failed)}"
}

declare -A result
measure() {  # column base-url
  result["$1,read"]=$(rps "$2/api/music/public-channels")
  result["$1,write"]=$(rps "$2/api/music/playlists/$playlist_id/tracks" -s scripts/bench/add-track.lua)
}

export CLUSTER_READERS=0 CLUSTER_PLAYED_PER_MINUTE=0 KAVUN_PG_FSYNC=on
CLUSTER_WRITERS=1 bash scripts/cluster/cluster.sh up "$state" > /dev/null
source "$state/cluster.env"
seed "$BALANCER"
measure direct "http://127.0.0.1:$INSTANCE_w1_PORT"
measure one "$BALANCER"
bash scripts/cluster/cluster.sh down "$state" > /dev/null

CLUSTER_WRITERS=2 bash scripts/cluster/cluster.sh up "$state" > /dev/null
source "$state/cluster.env"
seed "$BALANCER"
measure two "$BALANCER"

echo "kavun-services over PostgreSQL (fsync on), wrk -t2 -c$CONNECTIONS -d${SECONDS_EACH}s on loopback ($(nproc) cores, shared by HAProxy, PostgreSQL and wrk)"
printf '%-32s %16s %16s %16s %8s\n' "request/s" "1 inst. direct" "HAProxy, 1 inst." "HAProxy, 2 inst." "2 / 1"
for op in read write; do
  label=$([ $op = read ] && echo "GET public-channels (5)" || echo "POST playlist track (signed)")
  ratio=$(awk -v a="${result[two,$op]%% *}" -v b="${result[one,$op]%% *}" \
    'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-32s %16s %16s %16s %8s\n' "$label" "${result[direct,$op]}" "${result[one,$op]}" \
    "${result[two,$op]}" "$ratio"
done
