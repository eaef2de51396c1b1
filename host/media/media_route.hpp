#pragma once
// The loopback media route: "/<secret>/<percent-encoded absolute path>" answers the same files
// "asset" URLs reach, for the page's <audio> and <video> elements, which cannot load the
// "asset" scheme. The path part is encoded exactly as in "asset" URLs, so the page swaps
// "asset://localhost/" for the route's base. Bodies are streamed, never read whole.
#include <string>

#include "assets/asset_scope.hpp"
#include "server/http_message.hpp"

namespace kavun::media {

struct MediaRouteSettings {
  std::string secret;          // the first path segment every request must carry
  assets::AssetScope scope;    // the same scope as "asset" URLs
  std::string allowed_origin;  // the page's origin, allowed to read replies (CORS)
};

// GET and HEAD serve the file (200, or 206 for one byte range, 416 past the end); OPTIONS
// answers a CORS preflight. A wrong secret is 404, a path outside the scope 403, a missing
// file 404 and any other method 405.
server::HttpResponse answer_media_request(const server::HttpRequest& request,
                                          const MediaRouteSettings& settings);

}  // namespace kavun::media
