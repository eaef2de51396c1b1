#pragma once
// Which files "asset" URLs may reach: anything at any depth under one of the scope's folders,
// judged after symbolic links are resolved, so a link cannot lead outside.
#include <filesystem>
#include <vector>

namespace kavun::assets {

class AssetScope {
 public:
  explicit AssetScope(std::vector<std::filesystem::path> roots);

  // True when the resolved form of `path` lies inside one of the folders.
  [[nodiscard]] bool allows(const std::filesystem::path& path) const;

 private:
  std::vector<std::filesystem::path> roots_;  // resolved, absolute
};

// The path with every symbolic link of its existing part resolved.
std::filesystem::path resolve_links(const std::filesystem::path& path);

}  // namespace kavun::assets
