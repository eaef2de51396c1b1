#pragma once
// The community API under "/api/music": playlists, publishing, public channels, likes,
// reports and play counts. Replies wrap results in `data` unless an operation names another
// form; failures answer {"error": text} with a 4xx or 5xx status.
#include "core/router.hpp"

#include "community/context.hpp"

namespace kavun::services::community {

void add_routes(http::Router& server, const Context& context);

// The parts, one file each.
void add_playlist_routes(http::Router& server, const Context& context);
void add_channel_routes(http::Router& server, const Context& context);
void add_play_routes(http::Router& server, const Context& context);

// A playlist or channel id from a path, lower-cased; empty when it is not a UUID.
std::string id_from_path(const std::string& text);

}  // namespace kavun::services::community
