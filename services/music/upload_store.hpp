#pragma once
// Uploaded files, stored by content: "uploads/<first two hex digits>/<sha256>.<extension>"
// in the media store (the media folder or an object store). The same bytes always land under
// the same key, written once and whole, so a reader never sees half a file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "media/media_store.hpp"

namespace kavun::services::music {

struct StoredUpload {
  std::string relative_path;  // the key in the media store, and the path below /media
  std::string sha256;
  std::string content_type;
};

enum class UploadProblem { unsupported_type, storage };

struct UploadFailure {
  UploadProblem problem;
  std::string text;
};

// Names bytes of a supported audio or video container (MP3, M4A/MP4, WAV, OGG, FLAC, WebM):
// their hash, type and place; nothing is written yet.
Result<StoredUpload, UploadFailure> prepare_upload(const std::string& bytes);

// The same, for a file already received: its first bytes and its hash.
Result<StoredUpload, UploadFailure> name_upload(std::string_view head, std::string sha256);

// Writes the prepared bytes to their place (nothing to do when the store holds them already).
Status<UploadFailure> write_upload(media::MediaStore& store, const StoredUpload& upload,
                                   const std::string& bytes);

// Moves the received file at `path` (of `size` bytes) to its place.
Status<UploadFailure> write_upload_file(media::MediaStore& store, const StoredUpload& upload,
                                        const std::filesystem::path& path, std::uintmax_t size);

}  // namespace kavun::services::music
