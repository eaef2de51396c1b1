#pragma once
// The public address of an uploaded file, set on the track it was uploaded for. The page
// uploads a copied local file with the id of its track (`source_track_id`); every track of
// that id in the uploader's own playlists then plays from the public address. Only the
// track's `audioUrl` member changes: its other members, their order and the track's
// position stay as they were. Runs inside the upload's write transaction.
#include <cstdint>
#include <string>

#include "common/result.hpp"
#include "storage/database.hpp"

namespace kavun::services::music {

// Gives the number of tracks changed (0 when the user has no track of that id).
Result<std::size_t, storage::SqlError> set_track_address(storage::SqlSession& session,
                                                         const std::string& uid,
                                                         const std::string& track_id,
                                                         const std::string& address,
                                                         std::int64_t now);

}  // namespace kavun::services::music
