#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// value goes out of scope.
#include <filesystem>
#include <string>

namespace kavun::testing {

class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes `contents` to path()/relative, creating missing folders; answers the full path.
  std::filesystem::path write(const std::filesystem::path& relative,
                              const std::string& contents) const;

 private:
  std::filesystem::path path_;
};

// The whole contents of a file, or an empty text when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace kavun::testing
