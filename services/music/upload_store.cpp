#include "music/upload_store.hpp"

#include <openssl/sha.h>

#include <array>
#include <fstream>
#include <system_error>
#include <thread>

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

Status<UploadFailure> write_upload(const std::filesystem::path& media_dir,
                                   const StoredUpload& stored, const std::string& bytes) {
  const auto target = media_dir / stored.relative_path;
  std::error_code error;
  if (std::filesystem::exists(target, error)) return Done{};
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return fail(UploadFailure{UploadProblem::storage, error.message()});
  // A name of its own per writer, so two uploads of the same bytes never share a temporary.
  const auto temporary = target.parent_path() /
                         (".tmp-" + stored.sha256 + "-" +
                          std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    written = !out.fail();
  }
  if (!written) {
    std::filesystem::remove(temporary, error);
    return fail(UploadFailure{UploadProblem::storage, "cannot write the file"});
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return fail(UploadFailure{UploadProblem::storage, "cannot store the file"});
  }
  return Done{};
}

}  // namespace kavun::services::music
