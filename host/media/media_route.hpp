#pragma once
// The loopback media route: "/<secret>/<percent-encoded absolute path>" answers the same files
// "asset" URLs reach, for the page's <audio> and <video> elements, which cannot load the
// "asset" scheme. The path part is encoded exactly as in "asset" URLs, so the page swaps
// "asset://localhost/" for the route's base. Bodies are streamed, never read whole.
#include <memory>
#include <string>

#include "assets/asset_scope.hpp"
#include "media/held_audio.hpp"
#include "server/http_message.hpp"

namespace kavun::media {

struct MediaRouteSettings {
  std::string secret;                         // the first path segment every request must carry
  assets::AssetScope scope;                   // the same scope as "asset" URLs
  std::string allowed_origin;                 // the page's origin, allowed to read replies (CORS)
  std::shared_ptr<HeldAudio> held = nullptr;  // "/<secret>/held/<key>", when set
};

// GET and HEAD serve the file (200, or 206 for one byte range, 416 past the end); OPTIONS
// answers a CORS preflight. A wrong secret is 404, a path outside the scope 403, a missing
// file 404 and any other method 405.
// "/<secret>/held/<key>" is audio the page handed over (see held_audio.hpp): PUT keeps the
// request's body (only from the page's origin), GET and HEAD serve it like a file, DELETE lets
// it go. A read that starts at the very end is answered with an empty 206, not 416: the web
// view's media pipeline asks for it after reading a file's last bytes and takes an error there
// for a broken source.
server::HttpResponse answer_media_request(const server::HttpRequest& request,
                                          const MediaRouteSettings& settings);

}  // namespace kavun::media
