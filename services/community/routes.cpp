/*
 * Registers the playlist, channel and play route groups with one shared context, and gives path
 * ids one lower-cased spelling so that lookups match however a UUID was typed.
 */
#include "community/routes.hpp"

#include <algorithm>
#include <cctype>

#include "core/uuid.hpp"

namespace kavun::services::community {

void add_routes(http::Router& server, const Context& context) {
  add_playlist_routes(server, context);
  add_channel_routes(server, context);
  add_play_routes(server, context);
}

std::string id_from_path(const std::string& text) {
  if (!is_uuid(text)) return {};
  std::string id = text;
  std::transform(id.begin(), id.end(), id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return id;
}

}  // namespace kavun::services::community
