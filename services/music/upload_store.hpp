#pragma once
// Uploaded files, stored by content: "uploads/<first two hex digits>/<sha256>.<extension>"
// under the media folder. The same bytes always land in the same file, written once through
// a temporary file and a rename, so a reader never sees half a file.
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kavun::services::music {

struct StoredUpload {
  std::string relative_path;  // below the media folder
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

// Writes the prepared bytes to their place (nothing to do when the file is already there).
Status<UploadFailure> write_upload(const std::filesystem::path& media_dir,
                                   const StoredUpload& upload, const std::string& bytes);

std::string sha256_hex(const std::string& bytes);

}  // namespace kavun::services::music
