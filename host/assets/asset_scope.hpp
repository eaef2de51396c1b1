#pragma once
// Which files "asset" URLs may reach: anything at any depth under one of the scope's folders,
// judged after symbolic links are resolved, so a link cannot lead outside. Names that begin
// with "." (key rings, browser profiles, ~/.ssh) are left out, except on the way into the
// shared application folders (the copied playlist files). The program's private folders (its
// data folder, with the web view's profile: local storage with the sign-in session, cookies;
// its logs) are left out wherever they lie, except for the shared folders inside them.
#include <filesystem>
#include <optional>
#include <vector>

namespace kavun::assets {

class AssetScope {
 public:
  explicit AssetScope(std::vector<std::filesystem::path> roots,
                      std::vector<std::filesystem::path> app_folders = {},
                      std::vector<std::filesystem::path> private_folders = {});

  // True when the resolved form of `path` lies inside one of the folders; below that folder
  // (or below the shared application folder it lies in) no name begins with "."; and it lies in
  // no private folder, unless in a shared application folder within it. A path that cannot be
  // resolved (a loop of links, a name too long) is outside.
  [[nodiscard]] bool allows(const std::filesystem::path& path) const;

 private:
  std::vector<std::filesystem::path> roots_;            // resolved, absolute
  std::vector<std::filesystem::path> app_folders_;      // resolved, absolute
  std::vector<std::filesystem::path> private_folders_;  // resolved, absolute
};

// The path with every symbolic link of its existing part resolved; nothing when that fails.
std::optional<std::filesystem::path> resolve_links(const std::filesystem::path& path);

}  // namespace kavun::assets
