#!/usr/bin/env python3
"""The floor under the services' figures: the same SQL the service runs for a request, sent
straight to SQLite on the same database file with the same settings (WAL, synchronous=FULL,
foreign keys), one connection, one transaction per request, nothing else. Prints one line per
request kind: "<name> <per second> <p50 ms> <p99 ms>". Asserts nothing.

    sqlite-floor.py <database> <playlist id> <owner uid> <track ids, comma separated> [seconds]
"""
import json
import sqlite3
import sys
import time

database, playlist_id, owner, ids = sys.argv[1:5]
seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 3.0
ids_json = json.dumps(ids.split(","))

connection = sqlite3.connect(database, isolation_level=None)
for pragma in ("PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"):
    connection.execute(pragma)


def track_plays(_):
    connection.execute("BEGIN")
    rows = connection.execute(
        "SELECT track_id, plays FROM track_plays WHERE track_id IN (SELECT value FROM json_each(?))",
        (ids_json,)).fetchall()
    connection.execute("COMMIT")
    return rows


def public_channels(_):
    connection.execute("BEGIN")
    rows = connection.execute(
        "SELECT c.id, c.name, c.description, c.accent, c.genre, c.mood, c.tags, c.published_at,"
        " c.updated_at,"
        " (SELECT COUNT(*) FROM playlist_tracks t WHERE t.playlist_id = c.id) AS track_count,"
        " (SELECT COUNT(*) FROM channel_likes l WHERE l.channel_key = c.id) AS likes,"
        " (SELECT COUNT(*) FROM channel_likes l WHERE l.channel_key = c.id AND l.uid = ?)"
        " FROM channels c ORDER BY likes DESC, c.published_at DESC, c.id LIMIT 500",
        ("",)).fetchall()
    connection.execute("COMMIT")
    return rows


def add_track(n):
    # What adding a track to one's playlist runs: touch the owned playlist, upsert the track,
    # read the playlist back.
    track_id = "bench-%d" % (n % 200)
    track = json.dumps({"id": track_id, "title": "Bench", "artist": "Bench",
                        "audioUrl": "yt:" + track_id, "durationSec": 200, "source": "youtube"})
    connection.execute("BEGIN IMMEDIATE")
    connection.execute(
        "UPDATE playlists SET updated_at = ? WHERE id = ? AND owner_uid = ? RETURNING id",
        (int(time.time() * 1000), playlist_id, owner)).fetchall()
    connection.execute(
        "INSERT INTO playlist_tracks (playlist_id, track_id, position, track_json) VALUES (?, ?,"
        " (SELECT COALESCE(MIN(position), 0) - 1 FROM playlist_tracks WHERE playlist_id = ?), ?)"
        " ON CONFLICT (playlist_id, track_id)"
        " DO UPDATE SET position = excluded.position, track_json = excluded.track_json",
        (playlist_id, track_id, playlist_id, track))
    connection.execute(
        "SELECT p.id, p.name, p.created_at, p.updated_at,"
        " (SELECT COUNT(*) FROM channels c WHERE c.id = p.id) FROM playlists p WHERE p.id = ?",
        (playlist_id,)).fetchall()
    connection.execute(
        "SELECT track_json FROM playlist_tracks WHERE playlist_id = ? ORDER BY position",
        (playlist_id,)).fetchall()
    connection.execute("COMMIT")


def measure(name, run):
    times = []
    started = time.perf_counter()
    while time.perf_counter() - started < seconds:
        before = time.perf_counter()
        run(len(times))
        times.append(time.perf_counter() - before)
    times.sort()
    quantile = lambda q: times[min(len(times) - 1, int(q * len(times)))] * 1000
    print("%s %.1f %.3fms %.3fms" % (name, len(times) / sum(times), quantile(0.5), quantile(0.99)))


measure("plays", track_plays)
measure("channels", public_channels)
measure("add-track", add_track)
