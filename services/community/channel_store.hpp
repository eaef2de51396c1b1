#pragma once
// Community channels (published playlists), their likes and reports, and track play
// counts, in storage. Every function runs inside the caller's transaction.
#include <cstdint>
#include <string>
#include <vector>

#include "community/requests.hpp"
#include "core/reply.hpp"
#include "storage/database.hpp"

namespace kavun::services::community {

using storage::SqlError;
using storage::SqlSession;

// Publishes the playlist (or republishes it with new metadata). Members absent from the
// form keep their stored value, or take the default on first publication.
Result<bool, SqlError> publish_channel(SqlSession& session, const std::string& playlist_id,
                                       const std::string& playlist_name, const ChannelForm& form,
                                       std::int64_t now);
// False when the playlist is not published.
Result<bool, SqlError> update_channel(SqlSession& session, const std::string& playlist_id,
                                      const ChannelForm& form, std::int64_t now);
Result<bool, SqlError> unpublish_channel(SqlSession& session, const std::string& playlist_id);

// Published channels, most liked first; hasLiked is about viewer_uid (may be empty).
Result<Json, SqlError> public_channels(SqlSession& session, const std::string& viewer_uid);

// key -> {totalLikes, hasLiked} for each key.
Result<Json, SqlError> channel_stats(SqlSession& session, const std::vector<std::string>& keys,
                                     const std::string& viewer_uid);

// Likes or unlikes (both idempotent) and gives the channel's like state for the user.
Result<Json, SqlError> set_like(SqlSession& session, const std::string& key, const std::string& uid,
                                bool like, std::int64_t now);

// The published channel's id, name and tracks, or null when no such channel exists.
Result<Json, SqlError> channel_tracks(SqlSession& session, const std::string& channel_id);

Result<std::string, SqlError> add_report(SqlSession& session, const std::string& uid,
                                         const ReportInput& report, std::int64_t now);

// Counts one play and gives the new total.
Result<std::int64_t, SqlError> count_play(SqlSession& session, const std::string& track_id);
// id -> plays for each id (0 for ids never played).
Result<Json, SqlError> track_plays(SqlSession& session, const std::vector<std::string>& ids);

}  // namespace kavun::services::community
