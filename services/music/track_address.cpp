#include "music/track_address.hpp"

#include "core/bounded_json.hpp"
#include "core/reply.hpp"

namespace kavun::services::music {

using storage::SqlError;
using storage::SqlSession;

Result<std::size_t, SqlError> set_track_address(SqlSession& session, const std::string& uid,
                                                const std::string& track_id,
                                                const std::string& address, std::int64_t now) {
  // Marking the playlists as changed also locks their rows on PostgreSQL, as every other
  // change of a playlist does, so a rename of the same track in between cannot be lost.
  auto playlists = session.query(
      "UPDATE playlists SET updated_at = $3 WHERE owner_uid = $1 AND id IN"
      " (SELECT playlist_id FROM playlist_tracks WHERE track_id = $2) RETURNING id",
      {uid, track_id, now});
  if (!playlists) return fail(playlists.error());
  std::size_t changed = 0;
  for (const auto& playlist : *playlists) {
    const auto playlist_id = playlist[0].value_or("");
    auto rows = session.query(
        "SELECT track_json FROM playlist_tracks WHERE playlist_id = $1 AND track_id = $2",
        {playlist_id, track_id});
    if (!rows) return fail(rows.error());
    if (rows->empty()) continue;
    auto track = parse_bounded_json<Json>(rows->front()[0].value_or(""));
    // A stored row that no longer reads as an object is left as it is.
    if (!track || !track->is_object()) continue;
    (*track)["audioUrl"] = address;
    auto updated = session.query(
        "UPDATE playlist_tracks SET track_json = $3 WHERE playlist_id = $1 AND track_id = $2",
        {playlist_id, track_id, track->dump()});
    if (!updated) return fail(updated.error());
    ++changed;
  }
  return changed;
}

}  // namespace kavun::services::music
