#pragma once
// An upload's body while it arrives: the JSON object {"audio_base64": "…", "filename": …, …}
// scanned piece by piece. The file in "audio_base64" is decoded straight into a temporary file
// in the media store's staging folder, hashed, and counted against the size limit and the
// account's quota as its bytes arrive; the other members (small) are kept as JSON text. The
// receiver owns the temporary file: it is removed when the receiver goes, unless the store
// took it. Memory stays the size of one piece, whatever the file's size.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "core/http_message.hpp"
#include "core/reply.hpp"

namespace kavun::services::music {

// What one account may still send.
struct UploadAllowance {
  std::uint64_t max_bytes = 0;  // the upload limit
  std::int64_t quota = 0;
  std::int64_t used = 0;  // the account's stored bytes when the upload began
  // The account's largest stored file: a file of up to this size may be one it stores already,
  // which costs nothing, so only a file past both this and the quota's room is refused early.
  std::int64_t largest_own = 0;
};

// Why the reading stopped early.
struct UploadStop {
  enum class Kind { too_large, over_quota, members_too_large, bad_body, storage } kind;
  std::uint64_t bytes = 0;  // the file's bytes received so far
  std::string text;         // for bad_body: what is wrong
};

// The whole body, received.
struct ReceivedUpload {
  Json members;  // every member but the file
  std::uint64_t size = 0;
  std::string sha256;
  std::string head;  // the file's first bytes, for its type
};

class UploadReceiver : public http::BodySink {
 public:
  using Refusal = std::function<http::Response(const UploadStop&)>;

  static Result<std::shared_ptr<UploadReceiver>> create(const std::filesystem::path& folder,
                                                        UploadAllowance allowance, Refusal refusal);
  ~UploadReceiver() override;
  UploadReceiver(const UploadReceiver&) = delete;
  UploadReceiver& operator=(const UploadReceiver&) = delete;

  std::optional<http::Response> take(std::string_view piece) override;
  // After the last piece: the upload, or why the body is refused (a 400's text).
  Result<ReceivedUpload> finish();
  // The temporary file holding the decoded file.
  const std::filesystem::path& file() const { return path_; }

  struct Scan;  // the scanner's state

 private:
  UploadReceiver(std::filesystem::path path, int fd, UploadAllowance allowance, Refusal refusal);
  std::optional<UploadStop> scan(std::string_view piece);
  std::optional<UploadStop> write_decoded();

  std::filesystem::path path_;
  int fd_ = -1;
  UploadAllowance allowance_;
  Refusal refusal_;
  std::unique_ptr<Scan> scan_;
};

}  // namespace kavun::services::music
