#include "music/upload_store.hpp"

#include <openssl/sha.h>

#include <array>

#include "media/content_type.hpp"

namespace kavun::services::music {

std::string sha256_hex(const std::string& bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  static const char* kHex = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : digest) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
  }
  return text;
}

Result<StoredUpload, UploadFailure> prepare_upload(const std::string& bytes) {
  const auto sniffed = media::sniff_audio_video(std::string_view(bytes).substr(0, 16));
  if (!sniffed) {
    return fail(UploadFailure{UploadProblem::unsupported_type,
                              "Unsupported file type: send MP3, M4A, MP4, WAV, OGG, FLAC or "
                              "WebM audio"});
  }
  StoredUpload stored;
  stored.sha256 = sha256_hex(bytes);
  stored.content_type = sniffed->type;
  stored.relative_path = "uploads/" + stored.sha256.substr(0, 2) + "/" + stored.sha256 + "." +
                         std::string(sniffed->extension);
  return stored;
}

Status<UploadFailure> write_upload(media::MediaStore& store, const StoredUpload& stored,
                                   const std::string& bytes) {
  // The key names the content, so an object of the same size under it is this file.
  auto held = store.stat(stored.relative_path);
  if (!held) return fail(UploadFailure{UploadProblem::storage, held.error()});
  if (*held && (*held)->size == bytes.size()) return Done{};
  if (auto put = store.put(stored.relative_path, bytes, stored.content_type); !put) {
    return fail(UploadFailure{UploadProblem::storage, put.error()});
  }
  return Done{};
}

}  // namespace kavun::services::music
