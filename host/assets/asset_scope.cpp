#include "assets/asset_scope.hpp"

#include <algorithm>

namespace kavun::assets {

namespace fs = std::filesystem;

fs::path resolve_links(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : resolved;
}

AssetScope::AssetScope(std::vector<fs::path> roots) {
  for (const auto& root : roots) {
    if (!root.empty() && root.is_absolute()) roots_.push_back(resolve_links(root));
  }
}

bool AssetScope::allows(const fs::path& path) const {
  if (!path.is_absolute()) return false;
  const fs::path resolved = resolve_links(path);
  return std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) {
    // Component-wise prefix: /home/ann does not contain /home/anna.
    auto [root_end, _] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return root_end == root.end() && resolved != root;
  });
}

}  // namespace kavun::assets
