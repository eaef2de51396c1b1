// Uploads go to the disk while they arrive: the file is decoded into a temporary file in the
// media folder, counted against the upload limit and the account's quota on the way. A body
// past either is refused mid-way without the service holding it, and a refused or cut-off
// upload leaves no temporary file. Against the real program, on both storage backends.
#include <fstream>
#include <thread>

#include "common/base64.hpp"
#include "support/api_fixture.hpp"
#include "support/raw_client.hpp"
#include "support/service_process.hpp"

namespace kavun::services::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr std::size_t kMiB = 1024 * 1024;

// An MP3-looking file of `size` bytes whose content depends on `seed`.
std::string mp3_file(std::size_t size, int seed) {
  std::string bytes = "ID3\x04";
  bytes.resize(size, '\0');
  for (std::size_t i = 4; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed) * 7919 + i / 977) % 256);
  }
  return bytes;
}

std::string upload_head(const std::string& token, std::size_t length) {
  return "POST /api/v1/music/upload-local HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
         token + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
         "\r\n\r\n";
}

// The temporary files of uploads in the media folder.
std::vector<std::filesystem::path> staged_files(const std::filesystem::path& media) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(media)) {
    if (entry.path().filename().string().rfind(".incoming-", 0) == 0) found.push_back(entry);
  }
  return found;
}

// Polls until the media folder holds no temporary file (they go when the connection does).
bool staging_empty_within(const std::filesystem::path& media, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!staged_files(media).empty()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::size_t stored_uploads(const std::filesystem::path& media) {
  const auto uploads = media / "uploads";
  if (!std::filesystem::exists(uploads)) return 0;
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(uploads)) {
    if (entry.is_regular_file()) ++count;
  }
  return count;
}

class StreamedUpload : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    database_ = std::make_unique<TestDatabase>(GetParam());
    if (!database_->missing_prerequisite().empty()) {
      GTEST_SKIP() << database_->missing_prerequisite();
    }
    ASSERT_EQ(database_->failure(), "");
    keys_ = std::make_unique<KeyServer>(Json{{tokens_.kid(), tokens_.certificate_pem()}});
    media_ = folder_.path() / "media";
    std::filesystem::create_directories(media_);
    token_ = tokens_.for_user("alice");
  }

  void start(std::size_t upload_max, std::size_t quota) {
    port_ = free_port();
    process_ = std::make_unique<ServiceProcess>(
        std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port_), "--database",
                                 database_->location(), "--firebase-project", kProject,
                                 "--firebase-keys-url", keys_->url(), "--media-dir",
                                 media_.string(), "--upload-max-bytes", std::to_string(upload_max),
                                 "--upload-quota-bytes", std::to_string(quota)},
        (folder_.path() / "service.log").string());
    ASSERT_TRUE(process_->wait_ready(port_)) << "the service did not start";
  }

  Answer post(const std::string& body) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    client.set_write_timeout(30, 0);
    return answer_of(client.Post("/api/v1/music/upload-local", ServiceHarness::bearer(token_), body,
                                 "application/json"));
  }

  TempFolder folder_;
  TokenFactory tokens_;
  std::unique_ptr<KeyServer> keys_;
  std::unique_ptr<TestDatabase> database_;
  std::filesystem::path media_;
  std::string token_;
  int port_ = 0;
  std::unique_ptr<ServiceProcess> process_;
};

TEST_P(StreamedUpload, BodiesPastTheQuotaOrLimitAreRefusedMidWayWithoutBeingHeld) {
  const struct {
    const char* name;
    std::size_t upload_max;
    std::size_t quota;
    std::size_t file_bytes;
    std::string detail_start;
  } cases[] = {
      // 48 MiB of file (64 MiB of body) against a quota of 8 MiB.
      {"quota", 64 * kMiB, 8 * kMiB, 48 * kMiB,
       "Upload quota exceeded: this account stores 0 of its 8388608 bytes, and the file has at "
       "least "},
      // A file just past the limit still fits the body limit (which allows for the JSON).
      {"limit", 8 * kMiB, 64 * kMiB, 8 * kMiB + 40'000,
       "The file is larger than the upload limit of 8388608 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.upload_max, c.quota);
    const auto encoded = kavun::base64_encode(mp3_file(c.file_bytes, 1));
    const std::string open = R"({"filename":"big.mp3","audio_base64":")";
    const std::string close = R"("})";
    const long before = process_->resident_kib();
    RawClient client(port_);
    ASSERT_TRUE(
        client.send_text(upload_head(token_, open.size() + encoded.size() + close.size()) + open));
    // In pieces, as a client on a line would send it, until the service stops taking them.
    constexpr std::size_t kPiece = 256 * 1024;
    std::size_t sent = 0;
    while (sent < encoded.size() && client.send_text(encoded.substr(sent, kPiece))) sent += kPiece;
    if (sent >= encoded.size()) client.send_text(close);
    const auto reply = client.read_until_closed(10s);
    const long after = process_->resident_kib();
    std::printf("%s: %zu bytes of body; service resident %ld KiB before, %ld KiB after\n", c.name,
                encoded.size(), before, after);
    EXPECT_EQ(status_of(reply), 413) << reply.substr(0, 300);
    const auto body_at = reply.find("\r\n\r\n");
    ASSERT_NE(body_at, std::string::npos);
    const auto detail = Json::parse(reply.substr(body_at + 4), nullptr, false).value("detail", "");
    EXPECT_EQ(detail.rfind(c.detail_start, 0), 0U) << detail;
    // The body was never held whole: far less growth than its size.
    EXPECT_LT(after - before, static_cast<long>(encoded.size() / 1024 / 4))
        << "resident memory grew by a quarter of the body or more";
    EXPECT_TRUE(staging_empty_within(media_, 5s)) << "a temporary file was left behind";
    EXPECT_EQ(stored_uploads(media_), 0U);
    process_->stop();
  }
}

TEST_P(StreamedUpload, AnUploadIsStoredByteForByte) {
  start(16 * kMiB, 64 * kMiB);
  const auto file = mp3_file(3 * kMiB + 17, 2);
  auto encoded = kavun::base64_encode(file);
  // JSON may escape "/" as "\/", and the file need not be the first member.
  std::string escaped;
  for (const char c : encoded) {
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  const std::string body = R"({"filename":"song.mp3","title":{"a":[1,"}"]},"audio_base64":")" +
                           escaped + R"(", "source_track_id" : null})";
  const auto stored = post(body);
  ASSERT_EQ(stored.status, 200) << stored.text;
  EXPECT_EQ(stored.body["size"], file.size());
  const auto sha256 = stored.body["sha256"].get<std::string>();
  const auto path = media_ / "uploads" / sha256.substr(0, 2) / (sha256 + ".mp3");
  std::ifstream in(path, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(kept == file) << "the stored file differs from the one sent";
  EXPECT_TRUE(staged_files(media_).empty());
  // The same file again, sent plainly: the same place, still one file.
  const auto again = post(Json{{"audio_base64", encoded}, {"filename", "song.mp3"}}.dump());
  ASSERT_EQ(again.status, 200) << again.text;
  EXPECT_EQ(again.body["sha256"], sha256);
  EXPECT_EQ(stored_uploads(media_), 1U);
  EXPECT_TRUE(staged_files(media_).empty());
}

TEST_P(StreamedUpload, AnUploadCutOffMidBodyLeavesNoTemporaryFile) {
  start(16 * kMiB, 64 * kMiB);
  const auto encoded = kavun::base64_encode(mp3_file(4 * kMiB, 3));
  const std::string open = R"({"filename":"cut.mp3","audio_base64":")";
  {
    RawClient client(port_);
    ASSERT_TRUE(client.send_text(upload_head(token_, open.size() + encoded.size() + 2) + open +
                                 encoded.substr(0, encoded.size() / 2)));
    // The half sent is on the disk, beside the uploads, while the connection is open.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (staged_files(media_).empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(staged_files(media_).size(), 1U);
  }  // the client goes without the rest
  EXPECT_TRUE(staging_empty_within(media_, 5s)) << "a temporary file was left behind";
  EXPECT_EQ(stored_uploads(media_), 0U);
  // The service goes on taking uploads.
  const auto stored = post(Json{
      {"audio_base64", kavun::base64_encode(mp3_file(1000, 4))},
      {"filename",
       "small.mp3"}}.dump());
  EXPECT_EQ(stored.status, 200) << stored.text;
}

KAVUN_ON_BOTH_BACKENDS(StreamedUpload);

}  // namespace
}  // namespace kavun::services::testing
