#pragma once
// Where uploaded files live: a place every instance of the program reaches. Two backends
// answer the same calls: the local media folder (one machine) and an S3-compatible object
// store (several machines). Keys are relative names such as "uploads/ab/<sha256>.mp3"; the
// caller checks them. Objects are written whole and never changed afterwards (uploads are
// named by their content), so a reader sees either the whole file or none.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace kavun::services::media {

struct StoredObject {
  std::uintmax_t size = 0;
};

class MediaStore {
 public:
  virtual ~MediaStore() = default;

  // Stores `bytes` under `key`; storing a key that is already there again is harmless.
  virtual Status<> put(const std::string& key, const std::string& bytes,
                       const std::string& content_type) = 0;
  // Stores the file at `path` under `key`; the file is the caller's to remove afterwards
  // when it is still there (a local store moves it into place).
  virtual Status<> put_file(const std::string& key, const std::filesystem::path& path,
                            const std::string& content_type) = 0;
  // The folder where a file on its way into the store is written first: the media folder of
  // a local store (so it moves into place on the same disk), the temporary folder else.
  virtual Result<std::filesystem::path> staging_folder() = 0;
  // The object's size, or nothing when the store does not hold the key.
  virtual Result<std::optional<StoredObject>> stat(const std::string& key) = 0;
  // `length` bytes from `offset` (fewer at the object's end).
  virtual Result<std::string> read(const std::string& key, std::uintmax_t offset,
                                   std::size_t length) = 0;
  // Where the store is, for the log (never a credential).
  virtual std::string describe() const = 0;
};

}  // namespace kavun::services::media
