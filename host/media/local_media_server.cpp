#include "media/local_media_server.hpp"

#include "media/media_route.hpp"
#include "media/media_secret.hpp"

namespace kavun::media {
namespace {

// The page holds the playing track, its standby and a few on their way here; a track of an
// hour at a high bit rate still fits alone.
constexpr uint64_t kHeldLimitBytes = 192ULL * 1024 * 1024;

}  // namespace

Result<std::unique_ptr<LocalMediaServer>> LocalMediaServer::start(assets::AssetScope scope,
                                                                  std::string allowed_origin) {
  auto secret = make_media_secret();
  if (!secret) return fail(secret.error());
  MediaRouteSettings settings{*secret, std::move(scope), std::move(allowed_origin),
                              std::make_shared<HeldAudio>(kHeldLimitBytes)};
  auto server =
      server::UiServer::start({.host = "127.0.0.1", .port = "0", .max_body_bytes = kHeldLimitBytes},
                              [settings = std::move(settings)](const server::HttpRequest& request) {
                                return std::optional(answer_media_request(request, settings));
                              });
  const auto port = server->wait_until_bound();
  if (!port) return fail("the local media route cannot listen: " + port.error());
  const std::string base = "http://127.0.0.1:" + std::to_string(*port) + "/" + *secret + "/";
  return std::unique_ptr<LocalMediaServer>(new LocalMediaServer(std::move(server), base));
}

}  // namespace kavun::media
