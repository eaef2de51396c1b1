#pragma once
// A uniquely named folder that is removed with everything in it when the owner goes away.
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kavun::updates {

class TempDir {
 public:
  // Creates "<parent>/<prefix>XXXXXX", readable by its owner only.
  static Result<TempDir> create(const std::filesystem::path& parent, const std::string& prefix);

  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();

  std::filesystem::path path_;
};

// A random hexadecimal text, for names that must not be guessed or collide.
std::string random_suffix();

}  // namespace kavun::updates
