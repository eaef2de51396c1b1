/*
 * Gives an upload its content-addressed name and writes it to the media store. prepare_upload
 * hashes bytes held in memory and hands the first 16 bytes and the hash to name_upload.
 * name_upload sniffs the container type and builds the key. write_upload and write_upload_file
 * store the bytes or a received file under that key, unless an object of the same size is already
 * there.
 */
#include "music/upload_store.hpp"

#include "media/content_type.hpp"
#include "media/sha256_hex.hpp"

namespace kavun::services::music {

Result<StoredUpload, UploadFailure> prepare_upload(const std::string& bytes) {
  return name_upload(std::string_view(bytes).substr(0, 16), media::sha256_hex(bytes));
}

Result<StoredUpload, UploadFailure> name_upload(std::string_view head, std::string sha256) {
  // Only the first 16 bytes are sniffed, even if the caller passes more.
  const auto sniffed = media::sniff_audio_video(head.substr(0, 16));
  if (!sniffed) {
    return fail(UploadFailure{UploadProblem::unsupported_type,
                              "Unsupported file type: send MP3, M4A, MP4, WAV, OGG, FLAC or "
                              "WebM audio"});
  }
  StoredUpload stored;
  stored.sha256 = std::move(sha256);
  stored.content_type = sniffed->type;
  // A hash beginning "3f" with extension "mp3" gives "uploads/3f/<hash>.mp3", spreading files over
  // at most 256 folders.
  stored.relative_path = "uploads/" + stored.sha256.substr(0, 2) + "/" + stored.sha256 + "." +
                         std::string(sniffed->extension);
  return stored;
}

Status<UploadFailure> write_upload(media::MediaStore& store, const StoredUpload& stored,
                                   const std::string& bytes) {
  // The key names the content, so an object of the same size under it is this file.
  auto held = store.stat(stored.relative_path);
  if (!held) return fail(UploadFailure{UploadProblem::storage, held.error()});
  // A stat error fails the write. An object that exists but has a different size is written over
  // with put.
  if (*held && (*held)->size == bytes.size()) return Done{};
  if (auto put = store.put(stored.relative_path, bytes, stored.content_type); !put) {
    return fail(UploadFailure{UploadProblem::storage, put.error()});
  }
  return Done{};
}

}  // namespace kavun::services::music

namespace kavun::services::music {

Status<UploadFailure> write_upload_file(media::MediaStore& store, const StoredUpload& stored,
                                        const std::filesystem::path& path, std::uintmax_t size) {
  auto held = store.stat(stored.relative_path);
  if (!held) return fail(UploadFailure{UploadProblem::storage, held.error()});
  // Same rule as write_upload: an equal size at this key counts as the same content, so put_file
  // is skipped.
  if (*held && (*held)->size == size) return Done{};
  if (auto put = store.put_file(stored.relative_path, path, stored.content_type); !put) {
    return fail(UploadFailure{UploadProblem::storage, put.error()});
  }
  return Done{};
}

}  // namespace kavun::services::music
