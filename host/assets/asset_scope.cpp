#include "assets/asset_scope.hpp"

#include <algorithm>

namespace kavun::assets {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> resolved_folders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> resolved;
  for (const auto& folder : folders) {
    if (folder.empty() || !folder.is_absolute()) continue;
    resolved.push_back(resolve_links(folder).value_or(folder.lexically_normal()));
  }
  return resolved;
}

// The part of `path` below `folder`, when `path` lies strictly inside it (compared component
// by component: /home/ann does not contain /home/anna).
std::optional<fs::path> part_below(const fs::path& folder, const fs::path& path) {
  auto [folder_end, path_at] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  if (folder_end != folder.end() || path_at == path.end()) return std::nullopt;
  fs::path below;
  for (; path_at != path.end(); ++path_at) below /= *path_at;
  return below;
}

bool has_hidden_name(const fs::path& relative) {
  return std::any_of(relative.begin(), relative.end(),
                     [](const fs::path& name) { return name.native().starts_with('.'); });
}

}  // namespace

std::optional<fs::path> resolve_links(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

AssetScope::AssetScope(std::vector<fs::path> roots, std::vector<fs::path> app_folders,
                       std::vector<fs::path> private_folders)
    : roots_(resolved_folders(roots)),
      app_folders_(resolved_folders(app_folders)),
      private_folders_(resolved_folders(private_folders)) {}

bool AssetScope::allows(const fs::path& path) const {
  if (!path.is_absolute()) return false;
  // What cannot be resolved cannot be judged: its unresolved form may not be where it leads.
  const auto resolved = resolve_links(path);
  if (!resolved) return false;
  const auto inside = [&](const std::vector<fs::path>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const fs::path& folder) {
      return part_below(folder, *resolved).has_value();
    });
  };
  if (inside(private_folders_) && !inside(app_folders_)) return false;
  return std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) {
    auto below = part_below(root, *resolved);
    if (!below) return false;
    // Inside an application folder, only the names below that folder count.
    for (const auto& folder : app_folders_) {
      auto below_folder = part_below(folder, *resolved);
      if (below_folder && below_folder->native().size() < below->native().size()) {
        below = below_folder;
      }
    }
    return !has_hidden_name(*below);
  });
}

}  // namespace kavun::assets
