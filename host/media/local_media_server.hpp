#pragma once
// The loopback listener behind the media route: its own server thread on 127.0.0.1 at a port
// the system picks, so long media bodies never wait on (or hold up) the UI server.
#include <memory>
#include <string>

#include "assets/asset_scope.hpp"
#include "common/result.hpp"
#include "server/ui_server.hpp"

namespace kavun::media {

class LocalMediaServer {
 public:
  // Draws a new secret and starts listening; fails when either cannot be had.
  static Result<std::unique_ptr<LocalMediaServer>> start(assets::AssetScope scope,
                                                         std::string allowed_origin);

  // "http://127.0.0.1:<port>/<secret>/": an "asset://localhost/" URL with this base in place
  // of its own reaches the same file. Holds the secret: never log it.
  [[nodiscard]] const std::string& base() const { return base_; }

 private:
  LocalMediaServer(std::unique_ptr<server::UiServer> server, std::string base)
      : server_(std::move(server)), base_(std::move(base)) {}

  std::unique_ptr<server::UiServer> server_;
  std::string base_;
};

}  // namespace kavun::media
