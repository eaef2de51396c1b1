#!/usr/bin/env bash
# The community service under wrk on loopback, SQLite and PostgreSQL side by side: track
# played (a write), a track added to one's playlist (a signed write), track plays for 100 ids,
# the public channels and list playlists (reads). Prints requests per second, p50/p99 latency
# and the PostgreSQL/SQLite throughput ratio. Both backends keep their durable defaults (SQLite
# synchronous=FULL, PostgreSQL fsync on). Then the same SQL straight against SQLite on the
# same file (scripts/bench/sqlite-floor.py), the floor under the service, with the ratio. Then
# the latency of requests answered while 64 clients trickle unfinished requests (the
# slow-client test's own measurement). Every service figure is printed beside the same figure of
# the earlier HTTP layer (cpp-httplib, one thread per connection): kavun-services of commit
# REFERENCE_COMMIT, built once into $BUILD_DIR/bench-reference-<commit>/ (needs the git history).
# Both programs run side by side, each on its own database, and each request is measured on one
# and then at once on the other, so a change in the machine's load falls on both figures; the
# load average is printed with them.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
BIN="$BUILD_DIR/kavun-services"
SECONDS_EACH=${BENCH_SECONDS:-10}
CONNECTIONS=${BENCH_CONNECTIONS:-8}
REFERENCE_COMMIT=${REFERENCE_COMMIT:-15a2c50}
[ -x "$BIN" ] || { echo "missing $BIN (build first)"; exit 1; }

# The earlier layer's program, built from its own sources (kavun-services target only).
reference_program() {
  local dir="$BUILD_DIR/bench-reference-$REFERENCE_COMMIT"
  if [ ! -x "$dir/build/kavun-services" ]; then
    rm -rf "$dir/src" && mkdir -p "$dir/src"
    git archive "$REFERENCE_COMMIT" | tar -x -C "$dir/src" || return 1
    cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      > "$dir/configure.log" 2>&1 || { echo "(reference configure failed: $dir/configure.log)" >&2; return 1; }
    cmake --build "$dir/build" --target kavun-services -j2 > "$dir/build.log" 2>&1 ||
      { echo "(reference build failed: $dir/build.log)" >&2; return 1; }
  fi
  echo "$dir/build/kavun-services"
}
REFERENCE_BIN=$(reference_program) || REFERENCE_BIN=""
command -v wrk >/dev/null || { echo "wrk is not installed"; exit 1; }

work=$(mktemp -d)
service_pids=()
cleanup() {
  stop_services
  bash services/tests/pg_cluster.sh stop "$work/pg" || true
  bash services/tests/pg_cluster.sh stop "$work/pg-reference" || true
  rm -rf "$work"
}
trap cleanup EXIT

b64url() { base64 -w0 | tr '+/' '-_' | tr -d '='; }
now=$(date +%s)
# The service runs in Auth emulator mode so the figures measure the service, not a key fetch.
token="$(printf '{"alg":"none","typ":"JWT"}' | b64url).$(printf \
  '{"iss":"https://securetoken.google.com/kavun-bench","aud":"kavun-bench","iat":%d,"exp":%d,"sub":"bench-user"}' \
  "$now" $((now + 7200)) | b64url)."

free_port() { for _ in $(seq 1 50); do p=$((20000 + RANDOM % 20000)); (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo $p; return; }; done; }

start_service() {  # program database
  port=$(free_port)
  local program=$1; shift
  # Every play report comes from this one address: no per-address limit here.
  "$program" --listen "127.0.0.1:$port" --database "$1" --firebase-project kavun-bench --auth-emulator \
    --played-per-minute 0 > "$work/service.log" 2>&1 &
  service_pids+=($!)
  for _ in $(seq 1 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/api/music/public-channels" && return 0
    sleep 0.1
  done
  echo "service did not start"; cat "$work/service.log"; exit 1
}

stop_services() {
  local pid
  for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  service_pids=()
}

seed() {  # 5 playlists of 40 tracks, each published as a channel; 100 played tracks
  local base="http://127.0.0.1:$port/api/music" id
  for p in 1 2 3 4 5; do
    id=$(curl -s -X POST "$base/playlists" -H "Authorization: Bearer $token" \
      -H 'Content-Type: application/json' -d "{\"name\":\"Bench $p\"}" | sed -E 's/.*"id":"([^"]+)".*/\1/')
    playlist_id=$id
    curl -s -o /dev/null -X POST "$base/publish/$id" -H "Authorization: Bearer $token" \
      -H 'Content-Type: application/json' -d "{\"action\":\"publish\",\"genre\":\"bench\"}"
    for t in $(seq 1 40); do
      curl -s -o /dev/null -X POST "$base/playlists/$id/tracks" -H "Authorization: Bearer $token" \
        -H 'Content-Type: application/json' \
        -d "{\"track\":{\"id\":\"yt_$p$t\",\"title\":\"Track $t\",\"artist\":\"Bench\",\"audioUrl\":\"yt:$p$t\",\"durationSec\":200,\"source\":\"youtube\"}}"
    done
  done
  for t in $(seq 1 100); do
    curl -s -o /dev/null -X POST "$base/track-played" -H 'Content-Type: application/json' -d "{\"trackId\":\"t$t\"}"
  done
}

ids=$(for t in $(seq 1 100); do printf 't%d%%2C' "$t"; done); ids=${ids%\%2C}
cat > "$work/played.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
counter = 0
request = function()
  counter = counter + 1
  return wrk.format(nil, nil, nil, '{"trackId":"bench-' .. (counter % 500) .. '"}')
end
LUA
export BENCH_TOKEN=$token  # read by scripts/bench/add-track.lua

# Prints "req/s p50 p99" for one wrk run.
measure() {  # path [wrk args...]
  local path=$1; shift
  wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_EACH}s" --latency "$@" "http://127.0.0.1:$port$path" > "$work/wrk.txt"
  if grep -q "Non-2xx" "$work/wrk.txt"; then echo "($path: $(grep Non-2xx "$work/wrk.txt" | xargs))" >&2; fi
  awk '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2} END {printf "%s %s %s\n", rps, p50, p99}' "$work/wrk.txt"
}

measure_op() {  # op (against $port and $playlist_id)
  case $1 in
    played) measure /api/music/track-played -s "$work/played.lua" ;;
    plays) measure "/api/music/track-plays?ids=$ids" ;;
    playlists) measure /api/music/playlists -H "Authorization: Bearer $token" ;;
    channels) measure /api/music/public-channels ;;
    add-track) measure "/api/music/playlists/$playlist_id/tracks" -s scripts/bench/add-track.lua ;;
  esac
}

declare -A results
loads=()
run_backend() {  # name database [reference database]
  start_service "$BIN" "$2"
  seed
  local own_port=$port own_playlist=$playlist_id reference_port="" reference_playlist="" op
  if [ -n "$REFERENCE_BIN" ] && [ -n "${3:-}" ]; then
    start_service "$REFERENCE_BIN" "$3"
    seed
    reference_port=$port reference_playlist=$playlist_id
  fi
  for op in played plays playlists channels add-track; do
    port=$own_port playlist_id=$own_playlist
    results["$1,$op"]=$(measure_op $op)
    if [ -n "$reference_port" ]; then
      port=$reference_port playlist_id=$reference_playlist
      results["reference-$1,$op"]=$(measure_op $op)
    fi
  done
  loads+=("$1: $(cut -d' ' -f1-3 /proc/loadavg)")
  playlist_id=$own_playlist
  stop_services
}

run_backend sqlite "$work/bench.sqlite3" "$work/reference.sqlite3"
floor_playlist_id=$playlist_id
plain_ids=$(seq -s, -f 't%g' 1 100)
python3 scripts/bench/sqlite-floor.py "$work/bench.sqlite3" "$floor_playlist_id" bench-user "$plain_ids" \
  "$SECONDS_EACH" > "$work/floor.txt"
KAVUN_PG_FSYNC=on bash services/tests/pg_cluster.sh start "$work/pg"
reference_url=""
if [ -n "$REFERENCE_BIN" ]; then
  KAVUN_PG_FSYNC=on bash services/tests/pg_cluster.sh start "$work/pg-reference"
  reference_url=$(cat "$work/pg-reference/url")
fi
run_backend postgres "$(cat "$work/pg/url")" "$reference_url"

echo "kavun-services, wrk -t2 -c$CONNECTIONS -d${SECONDS_EACH}s on loopback ($(nproc) cores; load average after each backend: ${loads[*]})"
printf '%-34s %26s %26s %9s\n' "request" "SQLite req/s p50 p99" "PostgreSQL req/s p50 p99" "PG/SQLite"
label_of() {
  case $1 in
    played) echo "POST track-played" ;;
    add-track) echo "POST playlist track (signed)" ;;
    plays) echo "GET track-plays (100 ids)" ;;
    channels) echo "GET public-channels (5)" ;;
    playlists) echo "GET playlists (5 x 40 tracks)" ;;
  esac
}
for op in played add-track plays channels playlists; do
  label=$(label_of $op)
  read -r s_rps s_p50 s_p99 <<< "${results[sqlite,$op]}"
  read -r p_rps p_p50 p_p99 <<< "${results[postgres,$op]}"
  ratio=$(awk -v a="$p_rps" -v b="$s_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-34s %10s %7s %7s %10s %7s %7s %9s\n' "$label" "$s_rps" "$s_p50" "$s_p99" "$p_rps" "$p_p50" "$p_p99" "$ratio"
done

if [ -n "$REFERENCE_BIN" ]; then
  echo
  echo "this HTTP layer (Beast on asio) beside the earlier one (commit $REFERENCE_COMMIT); ratio = now/before in requests per second"
  printf '%-34s %26s %26s %7s %26s %26s %7s\n' "request" "SQLite now req/s p50 p99" "SQLite before" "ratio" \
    "PostgreSQL now" "PostgreSQL before" "ratio"
  for op in played add-track plays channels playlists; do
    read -r n_rps n_p50 n_p99 <<< "${results[sqlite,$op]}"
    read -r r_rps r_p50 r_p99 <<< "${results[reference-sqlite,$op]}"
    read -r pn_rps pn_p50 pn_p99 <<< "${results[postgres,$op]}"
    read -r pr_rps pr_p50 pr_p99 <<< "${results[reference-postgres,$op]}"
    s_ratio=$(awk -v a="$n_rps" -v b="$r_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    p_ratio=$(awk -v a="$pn_rps" -v b="$pr_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%-34s %10s %7s %7s %10s %7s %7s %7s %10s %7s %7s %10s %7s %7s %7s\n' "$(label_of $op)" \
      "$n_rps" "$n_p50" "$n_p99" "$r_rps" "$r_p50" "$r_p99" "$s_ratio" \
      "$pn_rps" "$pn_p50" "$pn_p99" "$pr_rps" "$pr_p50" "$pr_p99" "$p_ratio"
  done
else
  echo "(the earlier layer's program could not be built: no figures beside it)"
fi

echo
echo "the same SQL straight against SQLite (python3 sqlite3, one connection, one transaction per request, same file and settings) beside the service (wrk, $CONNECTIONS connections); ratio = service/direct per second"
printf '%-34s %26s %26s %9s\n' "request" "service req/s p50 p99" "SQLite direct/s p50 p99" "ratio"
for op in plays channels add-track; do
  read -r s_rps s_p50 s_p99 <<< "${results[sqlite,$op]}"
  read -r _ f_rps f_p50 f_p99 <<< "$(grep "^$op " "$work/floor.txt")"
  ratio=$(awk -v a="$s_rps" -v b="$f_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-34s %10s %7s %7s %10s %7s %7s %9s\n' "$(label_of $op)" "$s_rps" "$s_p50" "$s_p99" "$f_rps" "$f_p50" "$f_p99" "$ratio"
done

slow_test="$BUILD_DIR/services/tests/kavun_services_limits_tests"
if [ -x "$slow_test" ]; then
  echo
  "$slow_test" --gtest_filter='SlowClients.*' 2>/dev/null | grep '^slow clients:' ||
    echo "(slow-client run failed)"
fi
