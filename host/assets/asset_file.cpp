/*
 * Turns an asset URL path into a file path and refuses it unless it passes, in this order, a
 * NUL-byte check, a ".." check, the scope check and a regular-file check.
 */
#include "assets/asset_file.hpp"

#include "common/percent_encoding.hpp"

namespace kavun::assets {
namespace {

namespace fs = std::filesystem;

bool has_parent_component(const fs::path& path) {
  for (const auto& part : path) {
    // Compared per component, so a name like "a..b" passes; only a component that is exactly ".."
    // is refused.
    if (part == "..") return true;
  }
  return false;
}

}  // namespace

std::string decode_asset_path(std::string_view uri_path) {
  // Example: "/%2Fhome%2Fann%2Fa.mp3" loses its first slash and decodes to "/home/ann/a.mp3".
  if (uri_path.starts_with('/')) uri_path.remove_prefix(1);
  return percent_decode_lossy(uri_path);
}

Result<fs::path, AssetRefusal> locate_asset_file(std::string_view uri_path,
                                                 const AssetScope& scope) {
  const std::string text_path = decode_asset_path(uri_path);
  // The system's calls end a path at a NUL byte: what they would open is not what was judged.
  if (text_path.find('\0') != std::string::npos) {
    return fail(AssetRefusal{403, "asset protocol refuses a path with a NUL byte"});
  }
  const fs::path path = text_path;
  if (has_parent_component(path)) {
    return fail(
        AssetRefusal{403, "asset protocol refuses a path with a \"..\" component: " + text_path});
  }
  if (!scope.allows(path)) {
    return fail(AssetRefusal{403, "asset protocol not configured to allow the path: " + text_path});
  }
  // The existence check comes after the scope check, so a path outside the scope gets 403 whether
  // or not it exists.
  if (!fs::is_regular_file(path)) {
    return fail(AssetRefusal{404, "File does not exist at path: " + text_path});
  }
  return path;
}

}  // namespace kavun::assets
