/*
 * Reads and writes playlists and their tracks through SQL on the caller's session and shapes the
 * rows into the JSON objects sent back to the page. kPlaylistColumns fixes the column order that
 * playlist_json reads by index, so the two must change together. Tracks sit in their own table
 * with an integer position: add_track goes below the current minimum, so reading by ascending
 * position lists the most recently added track first. Each function returns the error of its first
 * failing statement and runs nothing after it.
 */
#include "community/playlist_store.hpp"

#include <algorithm>
#include <map>

#include "core/bounded_json.hpp"
#include "core/uuid.hpp"

namespace kavun::services::community {
namespace {

using storage::as_integer;

// Rows were checked when they were written; a row that does not read back as JSON within
// the depth limit (from an older version, or edited by hand) shows as an empty object.
Json stored_track(const storage::SqlValue& text) {
  // A NULL column is parsed as "{}", so it also yields an empty object.
  auto track = parse_bounded_json<Json>(text.value_or("{}"));
  return track ? std::move(*track) : Json::object();
}

// Reads the columns in kPlaylistColumns order: 0 id, 1 name, 2 created_at, 3 updated_at, 4 the
// channel count, so a playlist counts as published when a channel with its id exists.
Json playlist_json(const storage::SqlRow& row, Json tracks) {
  Json playlist = Json::object();
  playlist["id"] = row[0].value_or("");
  playlist["name"] = row[1].value_or("");
  playlist["tracks"] = std::move(tracks);
  playlist["isPublished"] = as_integer(row[4]) != 0;
  playlist["createdAt"] = as_integer(row[2]);
  playlist["updatedAt"] = as_integer(row[3]);
  return playlist;
}

// The fifth column counts channels whose id equals the playlist id; it is 0 or more, never NULL.
constexpr const char* kPlaylistColumns =
    "p.id, p.name, p.created_at, p.updated_at,"
    " (SELECT COUNT(*) FROM channels c WHERE c.id = p.id)";

}  // namespace

// Two queries in all, whatever the number of playlists: one for the playlists and one for every
// track of every playlist the user owns, matched up in memory.
Result<Json, SqlError> list_playlists(SqlSession& session, const std::string& uid) {
  auto playlists = session.query(std::string("SELECT ") + kPlaylistColumns +
                                     " FROM playlists p WHERE p.owner_uid = $1"
                                     " ORDER BY p.created_at DESC, p.id",
                                 {uid});
  // Returns before the track query when the playlist query fails.
  if (!playlists) return fail(playlists.error());
  auto tracks = session.query(
      "SELECT t.playlist_id, t.track_json FROM playlist_tracks t"
      " JOIN playlists p ON p.id = t.playlist_id WHERE p.owner_uid = $1"
      " ORDER BY t.playlist_id, t.position",
      {uid});
  if (!tracks) return fail(tracks.error());
  std::map<std::string, Json> by_playlist;
  for (const auto& row : *tracks) {
    // Creates the array on the first row of each playlist. Rows come sorted by position, so
    // push_back keeps that order.
    auto& list = by_playlist.try_emplace(row[0].value_or(""), Json::array()).first->second;
    list.push_back(stored_track(row[1]));
  }
  // A playlist with no track rows gets an empty array.
  Json list = Json::array();
  for (const auto& row : *playlists) {
    auto found = by_playlist.find(row[0].value_or(""));
    // Moving the array out of the map is fine because each playlist id appears only once in the
    // playlist rows.
    list.push_back(
        playlist_json(row, found == by_playlist.end() ? Json::array() : std::move(found->second)));
  }
  return list;
}

Result<Json, SqlError> create_playlist(SqlSession& session, const std::string& uid,
                                       const std::string& name, std::int64_t now) {
  const std::string id = new_uuid();
  // Lists are newest first: two playlists made in the same millisecond still keep the order
  // they were made in, so each takes a stamp after the owner's newest.
  auto newest = session.query("SELECT MAX(created_at) FROM playlists WHERE owner_uid = $1", {uid});
  if (!newest) return fail(newest.error());
  // MAX is NULL when the user has no playlists, and then the stamp is simply now. Example: now
  // 1000 and newest 1000 give 1001; now 1000 and newest 900 give 1000. Both created_at and
  // updated_at take the stamp.
  std::int64_t stamp = now;
  if (!newest->empty() && (*newest)[0][0]) stamp = std::max(now, as_integer((*newest)[0][0]) + 1);
  auto inserted = session.query(
      "INSERT INTO playlists (id, owner_uid, name, created_at, updated_at)"
      " VALUES ($1, $2, $3, $4, $4)",
      {id, uid, name, stamp});
  if (!inserted) return fail(inserted.error());
  // Reads the new row back so the reply has the same shape as one from list_playlists.
  return load_playlist(session, id);
}

Result<bool, SqlError> delete_playlist(SqlSession& session, const std::string& uid,
                                       const std::string& id) {
  // RETURNING tells whether a row matched. An empty result means the id is absent or has another
  // owner, and the likes are left alone.
  auto deleted = session.query(
      "DELETE FROM playlists WHERE id = $1 AND owner_uid = $2 RETURNING id", {id, uid});
  if (!deleted) return fail(deleted.error());
  if (deleted->empty()) return false;
  // The playlist's channel went with it (foreign key), and its likes mean nothing now.
  auto likes = session.query("DELETE FROM channel_likes WHERE channel_key = $1", {id});
  if (!likes) return fail(likes.error());
  return true;
}

Result<bool, SqlError> touch_owned_playlist(SqlSession& session, const std::string& uid,
                                            const std::string& id, std::int64_t now) {
  // An empty RETURNING result means no playlist with this id belongs to this user, and nothing was
  // changed.
  auto touched = session.query(
      "UPDATE playlists SET updated_at = $3 WHERE id = $1 AND owner_uid = $2 RETURNING id",
      {id, uid, now});
  if (!touched) return fail(touched.error());
  return !touched->empty();
}

Result<Json, SqlError> load_playlist(SqlSession& session, const std::string& id) {
  auto rows = session.query(
      std::string("SELECT ") + kPlaylistColumns + " FROM playlists p WHERE p.id = $1", {id});
  if (!rows) return fail(rows.error());
  // A missing playlist is a JSON null, not an error.
  if (rows->empty()) return Json(nullptr);
  auto tracks = playlist_tracks(session, id);
  if (!tracks) return fail(tracks.error());
  return playlist_json(rows->front(), std::move(*tracks));
}

// Example: positions -3 and -2 give the new track -4, and an empty playlist gives -1. On conflict,
// an existing track moves to the new first position and takes the new JSON. The result is true
// whenever the statement succeeds.
Result<bool, SqlError> add_track(SqlSession& session, const std::string& playlist_id,
                                 const TrackInput& track) {
  // The new first position is one less than the current first. The caller holds the
  // playlist's row lock (PostgreSQL) or the write lock (SQLite), so no other add can read
  // the same minimum.
  auto added = session.query(
      "INSERT INTO playlist_tracks (playlist_id, track_id, position, track_json)"
      " VALUES ($1, $2,"
      "  (SELECT COALESCE(MIN(position), 0) - 1 FROM playlist_tracks WHERE playlist_id = $1),"
      "  $3)"
      " ON CONFLICT (playlist_id, track_id)"
      " DO UPDATE SET position = excluded.position, track_json = excluded.track_json",
      {playlist_id, track.id, track.json});
  if (!added) return fail(added.error());
  return true;
}

Result<bool, SqlError> remove_track(SqlSession& session, const std::string& playlist_id,
                                    const std::string& track_id) {
  auto removed = session.query(
      "DELETE FROM playlist_tracks WHERE playlist_id = $1 AND track_id = $2 RETURNING track_id",
      {playlist_id, track_id});
  if (!removed) return fail(removed.error());
  return !removed->empty();
}

Result<bool, SqlError> rename_track(SqlSession& session, const std::string& playlist_id,
                                    const std::string& track_id, const std::string& title) {
  // Read, modify, write: only the title member of the stored JSON changes. A stored text that does
  // not parse becomes an object holding just the title.
  auto found = session.query(
      "SELECT track_json FROM playlist_tracks WHERE playlist_id = $1 AND track_id = $2",
      {playlist_id, track_id});
  if (!found) return fail(found.error());
  // False when the playlist holds no track with that id.
  if (found->empty()) return false;
  Json track = stored_track(found->front()[0]);
  track["title"] = title;
  auto updated = session.query(
      "UPDATE playlist_tracks SET track_json = $3 WHERE playlist_id = $1 AND track_id = $2",
      {playlist_id, track_id, track.dump()});
  if (!updated) return fail(updated.error());
  return true;
}

Result<Json, SqlError> playlist_tracks(SqlSession& session, const std::string& playlist_id) {
  // Ascending position, which puts the most recently added track first.
  auto rows = session.query(
      "SELECT track_json FROM playlist_tracks WHERE playlist_id = $1 ORDER BY position",
      {playlist_id});
  if (!rows) return fail(rows.error());
  Json tracks = Json::array();
  for (const auto& row : *rows) tracks.push_back(stored_track(row[0]));
  return tracks;
}

}  // namespace kavun::services::community
