/*
 * Builds a reply body as an ordered list of pieces, each recording where it starts in the body,
 * and serves each read from the single piece that holds the position.
 */
#include "assets/asset_body.hpp"

#include <algorithm>
#include <cstring>

namespace kavun::assets {

void AssetBody::add_text(std::string text) {
  // Empty pieces are skipped, so starts strictly increase and read_at never lands on a zero-length
  // piece.
  if (text.empty()) return;
  const uint64_t length = text.size();
  pieces_.push_back({size_, length, std::move(text), nullptr, 0});
  size_ += length;
}

void AssetBody::add_file_span(std::shared_ptr<const RegularFile> file, uint64_t offset,
                              uint64_t length) {
  if (length == 0) return;
  pieces_.push_back({size_, length, {}, std::move(file), offset});
  size_ += length;
}

Result<size_t> AssetBody::read_at(uint64_t position, char* out, size_t capacity) const {
  if (position >= size_ || capacity == 0) return size_t{0};
  // The last piece that starts at or before `position`.
  const auto after =
      std::upper_bound(pieces_.begin(), pieces_.end(), position,
                       [](uint64_t at, const Piece& piece) { return at < piece.start; });
  const Piece& piece = *std::prev(after);
  const uint64_t into = position - piece.start;
  const auto wanted = static_cast<size_t>(std::min<uint64_t>(capacity, piece.length - into));
  if (!piece.file) {
    std::memcpy(out, piece.text.data() + into, wanted);
    return wanted;
  }
  auto got = piece.file->read_at(piece.file_offset + into, out, wanted);
  if (!got) return fail(got.error());
  // A zero-byte read inside a span means the file shrank.
  if (*got == 0) return fail("the file ended before the announced length");
  return *got;
}

}  // namespace kavun::assets
