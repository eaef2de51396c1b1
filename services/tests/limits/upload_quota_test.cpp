// Each account may keep a set amount of uploaded bytes: beyond it an upload answers 413 with
// a `detail` that says so, and nothing is written. The same file again costs nothing, and
// concurrent uploads of one account cannot slip past the quota together.
#include <atomic>
#include <thread>

#include "common/base64.hpp"
#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kFileBytes = 1000;

// An MP3-looking file of kFileBytes whose content depends on `seed`.
std::string mp3_file(int seed) {
  std::string bytes = "ID3\x04";
  bytes.resize(kFileBytes, '\0');
  for (std::size_t i = 4; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed) * 7919) % 251);
  }
  return bytes;
}

class UploadQuota : public ApiTest {
 protected:
  void SetUp() override {
    ServiceHarness::Options options;
    options.adjust = [](Settings& settings) { settings.upload_quota_bytes = 2500; };
    start(options);
  }

  Answer upload(int seed, const std::string& token) const {
    const Json body{{"audio_base64", kavun::base64_encode(mp3_file(seed))},
                    {"filename", "song.mp3"},
                    {"title", "Song"},
                    {"artist", ""},
                    {"duration_sec", 0},
                    {"cover_url", ""},
                    {"source_track_id", ""}};
    return service().post("/api/v1/music/upload-local", body, token);
  }

  std::size_t stored_files() const {
    std::size_t count = 0;
    const auto uploads = service().media_dir() / "uploads";
    if (!std::filesystem::exists(uploads)) return 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(uploads)) {
      if (entry.is_regular_file()) ++count;
    }
    return count;
  }
};

TEST_P(UploadQuota, UploadsBeyondTheQuotaAnswer413AndStoreNothing) {
  EXPECT_EQ(upload(1, alice_).status, 200);
  EXPECT_EQ(upload(2, alice_).status, 200);
  const auto again = upload(1, alice_);
  EXPECT_EQ(again.status, 200) << "the same file again costs nothing: " << again.text;
  auto refused = upload(3, alice_);
  EXPECT_EQ(refused.status, 413) << refused.text;
  EXPECT_EQ(refused.body["detail"],
            "Upload quota exceeded: this account stores 2000 of its 2500 bytes, and the file has "
            "1000 bytes");
  EXPECT_EQ(stored_files(), 2U);
  // Another account has a quota of its own.
  const auto other = upload(3, bob_);
  EXPECT_EQ(other.status, 200) << other.text;
  EXPECT_EQ(stored_files(), 3U);
  // The refusal left no charge behind: alice still fits nothing new, bob two more files.
  EXPECT_EQ(upload(4, alice_).status, 413);
  EXPECT_EQ(upload(4, bob_).status, 200);
  EXPECT_EQ(upload(5, bob_).status, 413);
}

TEST_P(UploadQuota, ConcurrentUploadsOfOneAccountStayWithinTheQuota) {
  constexpr int kUploads = 8;
  std::atomic<int> accepted{0}, refused{0}, other{0};
  std::vector<std::thread> uploaders;
  for (int i = 0; i < kUploads; ++i) {
    uploaders.emplace_back([&, i] {
      const auto status = upload(100 + i, alice_).status;
      (status == 200 ? accepted : status == 413 ? refused : other)++;
    });
  }
  for (auto& uploader : uploaders) uploader.join();
  EXPECT_EQ(accepted, 2);  // 2 × 1000 bytes fit in 2500
  EXPECT_EQ(refused, kUploads - 2);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(stored_files(), 2U);
}

KAVUN_ON_BOTH_BACKENDS(UploadQuota);

}  // namespace
}  // namespace kavun::services::testing
