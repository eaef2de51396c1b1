#pragma once
// Where an "asset" URL path leads, judged the same way by every route that serves local files
// (the "asset" scheme and the loopback media route).
#include <filesystem>
#include <string>
#include <string_view>

#include "assets/asset_scope.hpp"
#include "common/result.hpp"

namespace kavun::assets {

struct AssetRefusal {
  int status;  // 403 outside the scope, 404 when there is no such file
  std::string text;
};

// The file `uri_path` ("/" + percent-encoded absolute path) names, when it may be served: a
// path with a ".." component or a NUL byte, or one outside the scope once links are resolved,
// is refused with 403; one that is not a regular file with 404.
Result<std::filesystem::path, AssetRefusal> locate_asset_file(std::string_view uri_path,
                                                              const AssetScope& scope);

// The file path an asset URL path stands for.
std::string decode_asset_path(std::string_view uri_path);

}  // namespace kavun::assets
