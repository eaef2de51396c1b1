#!/usr/bin/env python3
"""The cluster under a bounded load while one service instance is killed.

Several clients send, through the balancer, signed writes (a new playlist, then a track added
to it), uploads of small audio files and open reads. A few seconds in, one instance of the
primary's group is killed with SIGKILL and started again. After the load:
  - every write that was answered with success is looked up on the PostgreSQL primary and on
    the standby (once the standby has replayed everything);
  - every upload that was answered with success is fetched through every instance and through
    the balancer, whole and as a byte range, and compared with what was sent;
  - the requests that failed while the instance was down are counted.
Then the play-report limit is checked: it holds per instance (see services/README.md).
Prints one summary line and fails when a write or an upload was lost.

Usage: failure_test.py CLUSTER_STATE_DIR   (the cluster started by cluster.sh up)
"""
import base64
import hashlib
import http.client
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse

STATE = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
CLIENTS = int(os.environ.get("FAILURE_TEST_CLIENTS", "6"))
# Upper bound on each client's requests, whatever the timing: the load always ends.
MAX_ROUNDS = int(os.environ.get("FAILURE_TEST_MAX_ROUNDS", "400"))
PROJECT = "kavun-cluster"


def read_env(path):
    values = {}
    with open(path) as env:
        for line in env:
            line = line.strip()
            if "=" in line:
                name, value = line.split("=", 1)
                values[name] = value.strip('"')
    return values


ENV = read_env(os.path.join(STATE, "cluster.env"))
BALANCER = urllib.parse.urlsplit(ENV["BALANCER"])
WRITERS = ENV["WRITERS"].split()
READERS = ENV["READERS"].split()
INSTANCES = WRITERS + READERS
VICTIM = WRITERS[0]


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def emulator_token(uid):
    """An unsigned ID token as the Auth emulator issues them (the instances run in emulator mode)."""
    now = int(time.time())
    claims = {"iss": f"https://securetoken.google.com/{PROJECT}", "aud": PROJECT,
              "iat": now - 10, "exp": now + 3600, "sub": uid}
    header = b64url(json.dumps({"alg": "none", "typ": "JWT"}).encode())
    return f"{header}.{b64url(json.dumps(claims).encode())}."


def request(port, method, path, body=None, headers=None, timeout=30):
    """(status, body bytes, headers by lower-case name); status 0 when no answer came."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        data = json.dumps(body).encode() if isinstance(body, (dict, list)) else body
        sent = dict(headers or {})
        if data is not None:
            sent.setdefault("Content-Type", "application/json")
        connection.request(method, path, body=data, headers=sent)
        answer = connection.getresponse()
        # Header names in lower case: HAProxy passes them on that way.
        return answer.status, answer.read(), {k.lower(): v for k, v in answer.getheaders()}
    except (OSError, http.client.HTTPException):
        return 0, b"", {}
    finally:
        connection.close()


def audio_file(client, number):
    """A small file the upload route takes as MP3 (an ID3 tag), unique per client and round."""
    seed = hashlib.sha256(f"{client}-{number}-{os.getpid()}-{time.time()}".encode()).digest()
    return b"ID3\x03\x00\x00\x00\x00\x00\x00" + (seed * 200)[: 6000 + number % 500]


class Log:
    """What the clients saw: every request's time and outcome, and the acknowledged work."""

    def __init__(self):
        self.lock = threading.Lock()
        self.requests = []  # (start, end, kind, ok)
        self.playlists = set()  # ids answered 201
        self.tracks = set()  # (playlist id, track id) answered 200
        self.uploads = {}  # path below /media -> sha256 of the bytes sent

    def record(self, start, kind, ok):
        with self.lock:
            self.requests.append((start, time.monotonic(), kind, ok))


def client(number, log, stop):
    port = BALANCER.port
    uid = f"cluster-user-{number}"
    auth = {"Authorization": f"Bearer {emulator_token(uid)}"}
    for round_ in range(MAX_ROUNDS):
        if stop.is_set():
            return
        start = time.monotonic()
        status, body, _ = request(port, "POST", "/api/music/playlists",
                                  {"name": f"Load {number}-{round_}"}, auth)
        log.record(start, "write", status == 201)
        if status == 201:
            playlist = json.loads(body)["data"]["id"]
            with log.lock:
                log.playlists.add(playlist)
            track = f"yt_{number}_{round_}"
            start = time.monotonic()
            status, _, _ = request(port, "POST", f"/api/music/playlists/{playlist}/tracks",
                                   {"track": {"id": track, "title": f"Track {round_}",
                                              "artist": "Load", "audioUrl": f"yt:{track}",
                                              "durationSec": 180, "source": "youtube"}}, auth)
            log.record(start, "write", status == 200)
            if status == 200:
                with log.lock:
                    log.tracks.add((playlist, track))
        if round_ % 3 == 0:
            audio = audio_file(number, round_)
            start = time.monotonic()
            status, body, _ = request(port, "POST", "/api/v1/music/upload-local",
                                      {"filename": f"load-{round_}.mp3",
                                       "audio_base64": base64.b64encode(audio).decode()}, auth)
            log.record(start, "upload", status == 200)
            if status == 200:
                url = json.loads(body)["public_url"]
                path = urllib.parse.urlsplit(url).path
                with log.lock:
                    log.uploads[path] = hashlib.sha256(audio).hexdigest()
        for path in ("/api/music/public-channels",
                     f"/api/music/track-plays?ids=yt_{number}_{round_},t1",
                     f"/api/music/channel-stats?ids=ch{number}"):
            start = time.monotonic()
            status, _, _ = request(port, "GET", path)
            log.record(start, "read", status == 200)


def cluster(*args):
    subprocess.run(["bash", os.path.join(HERE, "cluster.sh"), args[0], STATE, *args[1:]],
                   check=True)


def psql(url, sql):
    out = subprocess.run(["psql", "-XAtq", url, "-c", sql], check=True, capture_output=True,
                         text=True).stdout
    return [line for line in out.splitlines() if line]


def lost_writes(log, url):
    playlists = set(psql(url, "SELECT id FROM playlists"))
    tracks = {tuple(line.split("|", 1))
              for line in psql(url, "SELECT playlist_id, track_id FROM playlist_tracks")}
    return len(log.playlists - playlists) + len(log.tracks - tracks)


def upload_served(port, path, digest):
    status, body, _ = request(port, "GET", path)
    if status != 200 or hashlib.sha256(body).hexdigest() != digest:
        return False
    status, part, headers = request(port, "GET", path, headers={"Range": "bytes=10-99"})
    return status == 206 and part == body[10:100] and \
        headers.get("content-range") == f"bytes 10-99/{len(body)}"


def instance_port(name):
    return int(ENV[f"INSTANCE_{name}_PORT"])


def play_limit_is_per_instance():
    """Each instance counts a client's play reports on its own (the limit is per instance)."""
    limit = int(os.environ.get("CLUSTER_PLAYED_PER_MINUTE", "60"))
    if len(WRITERS) < 2 or limit == 0:
        return True
    client_address = {"X-Forwarded-For": "198.51.100.23"}
    first, second = instance_port(WRITERS[0]), instance_port(WRITERS[1])
    statuses = [request(first, "POST", "/api/music/track-played", {"trackId": "limit-check"},
                        client_address)[0] for _ in range(limit + 1)]
    other = request(second, "POST", "/api/music/track-played", {"trackId": "limit-check"},
                    client_address)[0]
    ok = statuses[:limit] == [200] * limit and statuses[limit] == 429 and other == 200
    print(f"play reports from one address: {limit} taken and the next refused (429) by "
          f"{WRITERS[0]}, then taken by {WRITERS[1]} ({other}): the limit holds per instance"
          if ok else f"play-report limit check failed: {statuses[-3:]} then {other}")
    return ok


def balancer_counters():
    parsed = urllib.parse.urlsplit(ENV["STATS"])
    status, body, _ = request(parsed.port, "GET", parsed.path + ";csv")
    if status != 200:
        return "(no balancer statistics)"
    lines = body.decode().splitlines()
    header = lines[0].lstrip("# ").split(",")
    rows = [dict(zip(header, line.split(","))) for line in lines[1:] if line]
    parts = []
    for row in rows:
        if row.get("svname") == "BACKEND" and row.get("pxname") in ("writers", "readers"):
            parts.append(f"{row['pxname']}: {row.get('wretr', '0')} retries, "
                         f"{row.get('wredis', '0')} redispatches")
    return "balancer " + "; ".join(parts)


def main():
    log = Log()
    stop = threading.Event()
    threads = [threading.Thread(target=client, args=(n, log, stop)) for n in range(CLIENTS)]
    started = time.monotonic()
    for thread in threads:
        thread.start()
    time.sleep(float(os.environ.get("FAILURE_TEST_WARMUP", "4")))
    killed_at = time.monotonic()
    cluster("kill", VICTIM)
    time.sleep(1.5)
    cluster("start", VICTIM)
    back_at = time.monotonic()
    time.sleep(float(os.environ.get("FAILURE_TEST_AFTER", "4")))
    stop.set()
    for thread in threads:
        thread.join()
    ended = time.monotonic()

    total = len(log.requests)
    failed = [r for r in log.requests if not r[3]]
    # Requests in flight at any moment between the kill and the balancer seeing the
    # instance back (two health checks after it answers again).
    window_end = back_at + 1.5
    during = [r for r in failed if r[1] >= killed_at and r[0] <= window_end]
    in_window = [r for r in log.requests if r[1] >= killed_at and r[0] <= window_end]
    by_kind = {}
    for r in failed:
        by_kind[r[2]] = by_kind.get(r[2], 0) + 1
    print(f"load: {total} requests by {CLIENTS} clients in {ended - started:.1f} s; "
          f"{VICTIM} killed at {killed_at - started:.1f} s, answering again at "
          f"{back_at - started:.1f} s; {len(in_window)} requests in that window; "
          f"failed in all: {len(failed)} {by_kind or ''}")
    print(f"acknowledged: {len(log.playlists)} playlists, {len(log.tracks)} tracks added, "
          f"{len(log.uploads)} uploads")

    cluster("caught-up")
    lost_primary = lost_writes(log, ENV["PRIMARY_URL"])
    lost_standby = lost_writes(log, ENV["STANDBY_URL"])
    lost = max(lost_primary, lost_standby)
    print(f"writes missing on the primary: {lost_primary}, on the standby: {lost_standby}")

    missing = 0
    ports = {name: instance_port(name) for name in INSTANCES}
    ports["balancer"] = BALANCER.port
    for path, digest in sorted(log.uploads.items()):
        absent = [name for name, port in ports.items() if not upload_served(port, path, digest)]
        if absent:
            missing += 1
            print(f"upload {path} not served by: {', '.join(absent)}")
    print(f"every upload fetched through {', '.join(ports)} (whole and bytes 10-99)")
    limit_ok = play_limit_is_per_instance()
    print(balancer_counters())
    print(f"acknowledged writes lost: {lost}, uploads missing: {missing}, "
          f"requests failed during the kill: {len(during)}")
    if lost or missing or not limit_ok or not log.playlists or not log.uploads:
        sys.exit(1)


if __name__ == "__main__":
    main()
