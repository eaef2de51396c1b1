#include "assets/asset_scope.hpp"

#include <algorithm>

namespace kavun::assets {

namespace fs = std::filesystem;

std::optional<fs::path> resolve_links(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

AssetScope::AssetScope(std::vector<fs::path> roots) {
  for (const auto& root : roots) {
    if (root.empty() || !root.is_absolute()) continue;
    roots_.push_back(resolve_links(root).value_or(root.lexically_normal()));
  }
}

bool AssetScope::allows(const fs::path& path) const {
  if (!path.is_absolute()) return false;
  // What cannot be resolved cannot be judged: its unresolved form may not be where it leads.
  const auto resolved = resolve_links(path);
  if (!resolved) return false;
  return std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) {
    // Component-wise prefix: /home/ann does not contain /home/anna.
    auto [root_end, _] =
        std::mismatch(root.begin(), root.end(), resolved->begin(), resolved->end());
    return root_end == root.end() && *resolved != root;
  });
}

}  // namespace kavun::assets
