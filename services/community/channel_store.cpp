/*
 * Stores community channels, their likes, reports and track play counts through SQL on the
 * caller's session, and shapes what it reads into JSON for the routes. A channel's id is its
 * playlist id, so publish_channel looks for an existing row and hands over to update_channel when
 * it finds one. Likes live in channel_likes under channel_key and are counted on each read, not
 * stored on the channel; set_like writes and then reads its answer back through channel_stats.
 * Lists of keys reach the database as one JSON array parameter that keys_subquery expands, and
 * every function passes a storage error on unchanged through fail.
 */
#include "community/channel_store.hpp"

#include "community/playlist_store.hpp"
#include "core/uuid.hpp"

namespace kavun::services::community {
namespace {

using storage::as_integer;
using storage::Dialect;

// Stored on first publication when the form has no accent, and shown for a row whose accent column
// is NULL.
constexpr const char* kDefaultAccent = "#4f46e5";
// Stored on first publication when the form's genre is absent or empty.
constexpr const char* kDefaultGenre = "mixed";

// A list of keys travels as one JSON array parameter, so one prepared statement serves any
// number of keys on both backends.
std::string keys_subquery(Dialect dialect, int parameter) {
  // For parameter 1 on postgres this yields SELECT json_array_elements_text($1::json); on any
  // other dialect it yields SELECT value FROM json_each($1). Either gives one row per element of
  // the JSON array text bound at that position.
  const std::string p = "$" + std::to_string(parameter);
  return dialect == Dialect::postgres ? "SELECT json_array_elements_text(" + p + "::json)"
                                      : "SELECT value FROM json_each(" + p + ")";
}

Json like_state(std::int64_t total, bool liked) {
  Json state = Json::object();
  state["totalLikes"] = total;
  state["hasLiked"] = liked;
  return state;
}

}  // namespace

Result<bool, SqlError> publish_channel(SqlSession& session, const std::string& playlist_id,
                                       const std::string& playlist_name, const ChannelForm& form,
                                       std::int64_t now) {
  auto existing = session.query("SELECT 1 FROM channels WHERE id = $1", {playlist_id});
  if (!existing) return fail(existing.error());
  // An existing row makes this an update, so republishing keeps published_at and any field the
  // form leaves out, and the result is update_channel's.
  if (!existing->empty()) return update_channel(session, playlist_id, form, now);
  // An absent or empty form name falls back to the playlist's own name.
  const std::string name = form.name && !form.name->empty() ? *form.name : playlist_name;
  // $8 fills both published_at and updated_at, so a new channel starts with equal times.
  // Description, mood and tags default to empty text; an empty accent string is stored as given,
  // because only an absent accent takes the default.
  auto inserted = session.query(
      "INSERT INTO channels (id, name, description, accent, genre, mood, tags, published_at,"
      " updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8)",
      {playlist_id, name, form.description.value_or(""), form.accent.value_or(kDefaultAccent),
       form.genre && !form.genre->empty() ? *form.genre : std::string(kDefaultGenre),
       form.mood.value_or(""), form.tags.value_or(""), now});
  if (!inserted) return fail(inserted.error());
  return true;
}

Result<bool, SqlError> update_channel(SqlSession& session, const std::string& playlist_id,
                                      const ChannelForm& form, std::int64_t now) {
  // NULL keeps the stored value; an empty name or genre keeps it too.
  const auto value_or_null = [](const std::optional<std::string>& text) -> storage::SqlParam {
    if (!text) return nullptr;
    return *text;
  };
  // Used only for name and genre. The other fields go through value_or_null, so an empty string
  // there overwrites the stored text.
  const auto non_empty = [&](const std::optional<std::string>& text) -> storage::SqlParam {
    if (!text || text->empty()) return nullptr;
    return *text;
  };
  auto updated = session.query(
      "UPDATE channels SET name = COALESCE($2, name), description = COALESCE($3, description),"
      " accent = COALESCE($4, accent), genre = COALESCE($5, genre), mood = COALESCE($6, mood),"
      " tags = COALESCE($7, tags), updated_at = $8 WHERE id = $1 RETURNING id",
      {playlist_id, non_empty(form.name), value_or_null(form.description),
       value_or_null(form.accent), non_empty(form.genre), value_or_null(form.mood),
       value_or_null(form.tags), now});
  if (!updated) return fail(updated.error());
  // RETURNING id yields a row only when the id matched, so an empty result means the channel is
  // not published and the answer is false.
  return !updated->empty();
}

Result<bool, SqlError> unpublish_channel(SqlSession& session, const std::string& playlist_id) {
  // Likes stay, so a channel published again keeps them.
  auto deleted = session.query("DELETE FROM channels WHERE id = $1 RETURNING id", {playlist_id});
  if (!deleted) return fail(deleted.error());
  // False when no channel had this id; its likes are left in place either way.
  return !deleted->empty();
}

Result<Json, SqlError> public_channels(SqlSession& session, const std::string& viewer_uid) {
  // Each count is a correlated subquery per channel, and the last one counts only the viewer's
  // likes. Rows are ordered by likes, then newest publication, then id to break ties, and at most
  // 500 are returned.
  auto rows = session.query(
      "SELECT c.id, c.name, c.description, c.accent, c.genre, c.mood, c.tags, c.published_at,"
      " c.updated_at,"
      " (SELECT COUNT(*) FROM playlist_tracks t WHERE t.playlist_id = c.id) AS track_count,"
      " (SELECT COUNT(*) FROM channel_likes l WHERE l.channel_key = c.id) AS likes,"
      " (SELECT COUNT(*) FROM channel_likes l WHERE l.channel_key = c.id AND l.uid = $1)"
      " FROM channels c ORDER BY likes DESC, c.published_at DESC, c.id LIMIT 500",
      {viewer_uid});
  if (!rows) return fail(rows.error());
  Json list = Json::array();
  for (const auto& row : *rows) {
    Json channel = Json::object();
    channel["id"] = row[0].value_or("");
    channel["name"] = row[1].value_or("");
    channel["description"] = row[2].value_or("");
    channel["accent"] = row[3].value_or(kDefaultAccent);
    channel["genre"] = row[4].value_or("");
    channel["mood"] = row[5].value_or("");
    channel["tags"] = tag_list(row[6].value_or(""));
    // Columns are read by position: 9 to 11 are the three counts and 7 and 8 the times, so the
    // SELECT list and these indexes must change together.
    channel["trackCount"] = as_integer(row[9]);
    channel["totalLikes"] = as_integer(row[10]);
    channel["hasLiked"] = as_integer(row[11]) != 0;
    // createdAt carries published_at, so a channel that is unpublished and then published again
    // shows its new publication time.
    channel["createdAt"] = as_integer(row[7]);
    channel["updatedAt"] = as_integer(row[8]);
    list.push_back(std::move(channel));
  }
  return list;
}

Result<Json, SqlError> channel_stats(SqlSession& session, const std::vector<std::string>& keys,
                                     const std::string& viewer_uid) {
  Json stats = Json::object();
  // An empty key list answers {} without querying.
  if (keys.empty()) return stats;
  // Every requested key is seeded with zero likes, because GROUP BY returns no row for a key
  // nobody liked; duplicate keys collapse into one member.
  for (const auto& key : keys) stats[key] = like_state(0, false);
  // COUNT(*) is the key's total, and the SUM counts the viewer's own rows, so a non-zero sum means
  // hasLiked. Example: keys [a, b] with two likes on a, one of them the viewer's, give {a:
  // {totalLikes: 2, hasLiked: true}, b: {totalLikes: 0, hasLiked: false}}.
  auto rows = session.query(
      "SELECT channel_key, COUNT(*), SUM(CASE WHEN uid = $2 THEN 1 ELSE 0 END)"
      " FROM channel_likes WHERE channel_key IN (" +
          keys_subquery(session.dialect(), 1) + ") GROUP BY channel_key",
      {Json(keys).dump(), viewer_uid});
  if (!rows) return fail(rows.error());
  for (const auto& row : *rows) {
    stats[row[0].value_or("")] = like_state(as_integer(row[1]), as_integer(row[2]) != 0);
  }
  return stats;
}

Result<Json, SqlError> set_like(SqlSession& session, const std::string& key, const std::string& uid,
                                bool like, std::int64_t now) {
  // A repeated like hits ON CONFLICT DO NOTHING, and an unlike without a like deletes nothing.
  // Neither is an error, so both directions can be repeated.
  auto changed =
      like ? session.query(
                 "INSERT INTO channel_likes (channel_key, uid, created_at)"
                 " VALUES ($1, $2, $3) ON CONFLICT (channel_key, uid) DO NOTHING",
                 {key, uid, now})
           : session.query("DELETE FROM channel_likes WHERE channel_key = $1 AND uid = $2",
                           {key, uid});
  if (!changed) return fail(changed.error());
  // Reads the counts back in the same session so the answer includes this change. The key was
  // seeded by channel_stats, so the lookup below finds it.
  auto stats = channel_stats(session, {key}, uid);
  if (!stats) return fail(stats.error());
  return (*stats)[key];
}

Result<Json, SqlError> channel_tracks(SqlSession& session, const std::string& channel_id) {
  auto channel = session.query("SELECT id, name FROM channels WHERE id = $1", {channel_id});
  if (!channel) return fail(channel.error());
  // A JSON null rather than an error tells the caller no such channel is published, and tracks are
  // loaded only for a published channel.
  if (channel->empty()) return Json(nullptr);
  auto tracks = playlist_tracks(session, channel_id);
  if (!tracks) return fail(tracks.error());
  Json reply = Json::object();
  reply["id"] = channel->front()[0].value_or("");
  reply["name"] = channel->front()[1].value_or("");
  reply["tracks"] = std::move(*tracks);
  return reply;
}

Result<std::string, SqlError> add_report(SqlSession& session, const std::string& uid,
                                         const ReportInput& report, std::int64_t now) {
  // The id is generated here and returned, so the caller can refer to the stored report.
  const std::string id = new_uuid();
  auto inserted = session.query(
      "INSERT INTO channel_reports (id, channel_key, channel_name, reporter_uid, reason,"
      " details, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
      {id, report.channel_id, report.channel_name, uid, report.reason, report.details, now});
  if (!inserted) return fail(inserted.error());
  return id;
}

Result<std::int64_t, SqlError> count_play(SqlSession& session, const std::string& track_id) {
  // The upsert inserts 1 on a track's first play and otherwise adds one, returning the new total
  // in one statement: a track played twice before answers 3.
  auto counted = session.query(
      "INSERT INTO track_plays (track_id, plays) VALUES ($1, 1)"
      " ON CONFLICT (track_id) DO UPDATE SET plays = track_plays.plays + 1 RETURNING plays",
      {track_id});
  if (!counted) return fail(counted.error());
  return counted->empty() ? 0 : as_integer(counted->front()[0]);
}

Result<Json, SqlError> track_plays(SqlSession& session, const std::vector<std::string>& ids) {
  Json plays = Json::object();
  if (ids.empty()) return plays;
  // Each id is seeded with 0 so ids without a row still appear, and the rows found overwrite their
  // entries. Example: ids [a, b] with a played 3 times give {a: 3, b: 0}.
  for (const auto& id : ids) plays[id] = 0;
  auto rows = session.query("SELECT track_id, plays FROM track_plays WHERE track_id IN (" +
                                keys_subquery(session.dialect(), 1) + ")",
                            {Json(ids).dump()});
  if (!rows) return fail(rows.error());
  for (const auto& row : *rows) plays[row[0].value_or("")] = as_integer(row[1]);
  return plays;
}

}  // namespace kavun::services::community
