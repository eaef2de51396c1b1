#!/usr/bin/env bash
# kavun-services' media route beside nginx serving the same demo media folder: requests per
# second and latency for a whole MP3 file and for a 64 KiB range of it, then the offline
# trending list (service only). Prints wrk's figures; asserts nothing. A run counts only when
# every answer was a 2xx (else its row says why and the bench ends non-zero), and nginx's own
# complaints are shown.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$PWD/${BUILD_DIR:-build}"
media="$build/media"
node scripts/catalogue/generate.mjs media --dir "$media" >/dev/null
work=$(mktemp -d -t kavun-media-bench.XXXXXX)
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
service_port=$(free_port)
nginx_port=$(free_port)

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/kavun-services" --listen "127.0.0.1:$service_port" --database "$work/db.sqlite3" \
  --media-dir "$media" >"$work/services.log" 2>&1 &
pids+=($!)
mkdir -p "$work/nginx"
cat >"$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  types { audio/mpeg mp3; video/mp4 mp4; image/jpeg jpg; }
  server { listen 127.0.0.1:$nginx_port; location /media/ { alias $media/; } }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr.log" &
pids+=($!)
nginx_log() { cat "$work/nginx/stderr.log" "$work/nginx/error.log" 2>/dev/null | sed 's/^/nginx: /'; }
file=/media/vocab-audio/arts_culture/4017.mp3
up=false
for _ in $(seq 1 100); do
  curl -s -o /dev/null "http://127.0.0.1:$service_port$file" &&
    curl -s -o /dev/null "http://127.0.0.1:$nginx_port$file" && { up=true; break; }
  sleep 0.1
done
if ! $up; then
  echo "cannot run: kavun-services or nginx did not answer"
  sed 's/^/kavun-services: /' "$work/services.log" | tail -n 20
  nginx_log
  exit 1
fi

echo "file: $file ($(stat -c %s "$media${file#/media}") bytes); wrk -t2 -c16 -d5s"
unanswered=0
# bench <label> <expected status> <url> [curl -H header]: the same request once through curl (wrk
# lets 3xx pass), then wrk; the figures only when curl saw the expected 2xx and wrk counted no
# other answer and no socket error.
bench() {
  local label=$1 expected=$2 url=$3 header=${4:-}
  local status wrk_args=()
  printf '%-34s ' "$label"
  status=$(curl -s -o /dev/null -w '%{http_code}' ${header:+-H "$header"} "$url" || true)
  if [ "$status" != "$expected" ]; then
    echo "no figure: a single request answers ${status:-nothing}, not $expected"
    unanswered=$((unanswered + 1))
    return
  fi
  if [ -n "$header" ]; then
    printf 'wrk.headers["%s"] = "%s"\n' "${header%%: *}" "${header#*: }" >"$work/header.lua"
    wrk_args=(-s "$work/header.lua")
  fi
  wrk -t2 -c16 -d5s "${wrk_args[@]}" "$url" >"$work/wrk.txt"
  local problems
  problems=$(grep -E 'Non-2xx or 3xx responses|Socket errors' "$work/wrk.txt" | xargs || true)
  if [ -n "$problems" ]; then
    echo "no figure: $problems"
    unanswered=$((unanswered + 1))
    return
  fi
  awk '/Requests\/sec/ {r=$2} /Latency/ {l=$2} END {print r " req/s, mean latency " l}' "$work/wrk.txt"
}
range="Range: bytes=0-65535"
bench "kavun-services whole file" 200 "http://127.0.0.1:$service_port$file"
bench "nginx whole file (reference)" 200 "http://127.0.0.1:$nginx_port$file"
bench "kavun-services 64 KiB range" 206 "http://127.0.0.1:$service_port$file" "$range"
bench "nginx 64 KiB range (reference)" 206 "http://127.0.0.1:$nginx_port$file" "$range"
bench "kavun-services offline trending" 200 \
  "http://127.0.0.1:$service_port/api/v1/trending/music?lang=vi&limit=30&offset=0"
nginx_log
[ "$unanswered" = 0 ] || { echo "$unanswered run(s) without figures"; exit 1; }
