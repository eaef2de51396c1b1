#pragma once
// A folder under the system's temporary folder, made once per fuzz process and removed when it
// ends; targets that touch files work inside it.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kavun::fuzz {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& label)
      : path_(std::filesystem::temp_directory_path() /
              ("kavun-fuzz-" + label + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    path_ = std::filesystem::canonical(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kavun::fuzz
