#pragma once
// Answers "asset://localhost/<percent-encoded absolute path>" requests with the file's bytes,
// for files inside the asset scope, honouring byte ranges. The reply holds the open file, not
// its bytes: they are read as the body is sent.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_body.hpp"
#include "assets/asset_file.hpp"
#include "assets/asset_scope.hpp"

namespace kavun::assets {

struct AssetReply {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  AssetBody body;
};

struct AssetRequest {
  std::string_view uri_path;               // the URL's path: "/" + encoded absolute path
  std::optional<std::string_view> range;   // the Range header, if any
  std::optional<std::string_view> origin;  // the page origin to allow, if any
};

using BoundarySource = std::function<std::string()>;

AssetReply answer_asset_request(const AssetRequest& request, const AssetScope& scope,
                                const BoundarySource& make_boundary);

// The 500 answer of a request whose handling failed unexpectedly (an exception at the task
// that answers it).
AssetReply internal_error_reply(std::optional<std::string_view> origin);

}  // namespace kavun::assets
