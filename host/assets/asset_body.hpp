#pragma once
// The body of an "asset" reply: texts (multipart headers, error messages) and spans of one open
// file, in order. Nothing of the file is read until the body is: a reader asks for the bytes
// at a position, one piece at a time, so a file of any size is served with a small buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/regular_file.hpp"
#include "common/result.hpp"

namespace kavun::assets {

class AssetBody {
 public:
  AssetBody() = default;
  explicit AssetBody(std::string text) { add_text(std::move(text)); }

  void add_text(std::string text);
  void add_file_span(std::shared_ptr<const RegularFile> file, uint64_t offset, uint64_t length);

  // The length announced to the client.
  [[nodiscard]] uint64_t size() const { return size_; }

  // Copies up to `capacity` bytes from `position` on (never past one piece); answers how many,
  // 0 at the end. A file that no longer holds the bytes it had (it shrank while being sent)
  // is an error, since the announced length cannot be kept.
  Result<size_t> read_at(uint64_t position, char* out, size_t capacity) const;

 private:
  struct Piece {
    uint64_t start;  // position of the piece's first byte in the body
    uint64_t length;
    std::string text;                         // for a text piece
    std::shared_ptr<const RegularFile> file;  // for a file span
    uint64_t file_offset = 0;
  };
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
};

}  // namespace kavun::assets
