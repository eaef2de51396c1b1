#pragma once
// The media store in a local folder: each key is a file below it, written through a
// temporary file and a rename, so a reader never sees half a file. Right for one machine.
#include <filesystem>

#include "media/media_store.hpp"

namespace kavun::services::media {

class LocalStore : public MediaStore {
 public:
  explicit LocalStore(std::filesystem::path root) : root_(std::move(root)) {}

  Status<> put(const std::string& key, const std::string& bytes,
               const std::string& content_type) override;
  Status<> put_file(const std::string& key, const std::filesystem::path& path,
                    const std::string& content_type) override;
  Result<std::filesystem::path> staging_folder() override;
  Result<std::optional<StoredObject>> stat(const std::string& key) override;
  Result<std::string> read(const std::string& key, std::uintmax_t offset,
                           std::size_t length) override;
  std::string describe() const override { return "folder " + root_.string(); }

 private:
  std::filesystem::path root_;
};

}  // namespace kavun::services::media
