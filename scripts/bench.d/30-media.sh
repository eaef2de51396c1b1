#!/usr/bin/env bash
# kavun-services' media route beside nginx serving the same demo media folder: requests per
# second and latency for a whole MP3 file and for a 64 KiB range of it, then the offline
# trending list (service only). Prints wrk's figures; asserts nothing.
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
nginx -p "$work/nginx" -c "$work/nginx.conf" -g 'daemon off;' 2>/dev/null &
pids+=($!)
for _ in $(seq 1 100); do
  curl -s -o /dev/null "http://127.0.0.1:$service_port/media/x" && curl -s -o /dev/null "http://127.0.0.1:$nginx_port/" && break
  sleep 0.1
done

file=/media/vocab-audio/arts_culture/4017.mp3
echo "file: $file ($(stat -c %s "$media${file#/media}") bytes); wrk -t2 -c16 -d5s"
bench() {
  local label=$1
  shift
  printf '%-34s ' "$label"
  wrk -t2 -c16 -d5s "$@" | awk '/Requests\/sec/ {r=$2} /Latency/ {l=$2} END {print r " req/s, mean latency " l}'
}
range="$work/range.lua"
echo 'wrk.headers["Range"] = "bytes=0-65535"' >"$range"
bench "kavun-services whole file" "http://127.0.0.1:$service_port$file"
bench "nginx whole file (reference)" "http://127.0.0.1:$nginx_port$file"
bench "kavun-services 64 KiB range" -s "$range" "http://127.0.0.1:$service_port$file"
bench "nginx 64 KiB range (reference)" -s "$range" "http://127.0.0.1:$nginx_port$file"
bench "kavun-services offline trending" "http://127.0.0.1:$service_port/api/v1/trending/music?lang=vi&limit=30&offset=0"
