#pragma once
// Playlists and their tracks in storage. Every function runs inside the caller's
// transaction; "owned" lookups match the owner too, so another user's playlist looks the
// same as one that does not exist.
#include <cstdint>
#include <optional>
#include <string>

#include "community/requests.hpp"
#include "core/reply.hpp"
#include "storage/database.hpp"

namespace kavun::services::community {

using storage::SqlError;
using storage::SqlSession;

// The user's playlists, newest first, each with its tracks in order.
Result<Json, SqlError> list_playlists(SqlSession& session, const std::string& uid);

Result<Json, SqlError> create_playlist(SqlSession& session, const std::string& uid,
                                       const std::string& name, std::int64_t now);

// False when the user owns no playlist with that id.
Result<bool, SqlError> delete_playlist(SqlSession& session, const std::string& uid,
                                       const std::string& id);

// Marks the user's playlist as changed now and, on PostgreSQL, locks its row until the
// transaction ends, so concurrent changes of one playlist take turns. False when the user
// owns no playlist with that id.
Result<bool, SqlError> touch_owned_playlist(SqlSession& session, const std::string& uid,
                                            const std::string& id, std::int64_t now);

// One playlist as replied (the caller has checked ownership).
Result<Json, SqlError> load_playlist(SqlSession& session, const std::string& id);

// Puts the track first; a track with the same id already in the playlist is replaced.
Result<bool, SqlError> add_track(SqlSession& session, const std::string& playlist_id,
                                 const TrackInput& track);

// False when the playlist holds no track with that id.
Result<bool, SqlError> remove_track(SqlSession& session, const std::string& playlist_id,
                                    const std::string& track_id);
Result<bool, SqlError> rename_track(SqlSession& session, const std::string& playlist_id,
                                    const std::string& track_id, const std::string& title);

// The stored tracks of a playlist, first to last.
Result<Json, SqlError> playlist_tracks(SqlSession& session, const std::string& playlist_id);

}  // namespace kavun::services::community
