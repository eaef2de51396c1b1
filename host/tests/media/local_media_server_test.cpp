// The loopback media route over real HTTP: files of the asset scope with byte ranges, the
// secret, the same refusals as "asset" URLs, HEAD, CORS and streamed bodies.
#include "media/local_media_server.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <regex>

#include "common/percent_encoding.hpp"
#include "media/held_audio.hpp"
#include "media/media_secret.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun::media {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

constexpr const char* kOrigin = "http://localhost:3001";

// A Range header and what the route answers to it.
struct RangeCase {
  std::string range;
  int status;
  std::string content_range;
  std::string body;
};

class LocalMediaServerTest : public ::testing::Test {
 protected:
  LocalMediaServerTest() {
    song_ = root_.write("home/Music/song.mp3", "ID3" + std::string(7, 'x'));  // 10 bytes
    // Larger than one streamed piece, with bytes that tell their own position.
    std::string video(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>(i % 251);
    video_bytes_ = video;
    video_ = root_.write("home/Videos/clip.MP4", video);
    secret_file_ = root_.write("etc/secret.txt", "secret");
    fs::create_symlink(secret_file_, root_.path() / "home/link.mp3");
    fs::create_directories(root_.path() / "home/folder.mp3");

    auto server = LocalMediaServer::start(assets::AssetScope({root_.path() / "home"}), kOrigin);
    EXPECT_TRUE(server) << (server ? "" : server.error());
    server_ = std::move(*server);
    std::smatch parts;
    const std::string base = server_->base();
    EXPECT_TRUE(
        std::regex_match(base, parts, std::regex(R"(http://127\.0\.0\.1:(\d+)/([0-9a-f]{64})/)")))
        << base;
    port_ = std::stoi(parts[1]);
    secret_ = parts[2];
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_url_encode(false);  // paths are sent exactly as written
    client_->set_keep_alive(true);
  }

  // The route's path for a file, encoded as "asset" URLs encode it.
  std::string path_of(const fs::path& file) const {
    return "/" + secret_ + "/" + percent_encode_component(file.string());
  }

  httplib::Result get(const std::string& path, const std::string& range = "") {
    httplib::Headers headers;
    if (!range.empty()) headers.emplace("Range", range);
    return client_->Get(path.c_str(), headers);
  }

  ScratchDir root_;
  fs::path song_, video_, secret_file_;
  std::string video_bytes_;
  std::unique_ptr<LocalMediaServer> server_;
  int port_ = 0;
  std::string secret_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(LocalMediaServerTest, ServesFilesInTheScopeWithTypeAndCors) {
  const auto reply = get(path_of(song_));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "ID3xxxxxxx");
  EXPECT_EQ(reply->get_header_value("Content-Type"), "audio/mpeg");
  EXPECT_EQ(reply->get_header_value("Accept-Ranges"), "bytes");
  EXPECT_EQ(reply->get_header_value("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_NE(reply->get_header_value("Access-Control-Expose-Headers").find("Content-Range"),
            std::string::npos);

  const auto video = get(path_of(video_));
  ASSERT_TRUE(video);
  EXPECT_EQ(video->get_header_value("Content-Type"), "video/mp4");
  EXPECT_TRUE(video->body == video_bytes_) << "streamed body differs, size " << video->body.size();
}

TEST_F(LocalMediaServerTest, AnswersByteRanges) {
  const std::vector<RangeCase> cases = {
      {"bytes=0-3", 206, "bytes 0-3/10", "ID3x"},
      {"bytes=-4", 206, "bytes 6-9/10", "xxxx"},
      {"bytes=8-", 206, "bytes 8-9/10", "xx"},
      {"bytes=0-", 206, "bytes 0-9/10", "ID3xxxxxxx"},
      {"bytes=10-20", 416, "bytes */10", ""},
      {"bytes=0-1, 5-5", 200, "", "ID3xxxxxxx"},  // several ranges: the whole file
      {"items=0-1", 200, "", "ID3xxxxxxx"},
  };
  for (const auto& c : cases) {
    const auto reply = get(path_of(song_), c.range);
    ASSERT_TRUE(reply) << c.range;
    EXPECT_EQ(reply->status, c.status) << c.range;
    EXPECT_EQ(reply->get_header_value("Content-Range"), c.content_range) << c.range;
    EXPECT_EQ(reply->body, c.body) << c.range;
  }

  // A range of a large file across several streamed pieces, on the same kept-alive connection.
  const uint64_t first = 200'000, last = 1'900'000;
  const auto reply = get(path_of(video_), "bytes=200000-1900000");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 206);
  EXPECT_EQ(reply->get_header_value("Content-Range"),
            "bytes 200000-1900000/" + std::to_string(video_bytes_.size()));
  EXPECT_TRUE(reply->body == video_bytes_.substr(first, last - first + 1));
}

TEST_F(LocalMediaServerTest, HeadSendsTheHeadAlone) {
  const auto whole = client_->Head(path_of(video_).c_str());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->get_header_value("Content-Length"), std::to_string(video_bytes_.size()));
  EXPECT_TRUE(whole->body.empty());

  const auto ranged = client_->Head(path_of(song_).c_str(), {{"Range", "bytes=2-"}});
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->status, 206);
  EXPECT_EQ(ranged->get_header_value("Content-Length"), "8");
  // The connection is still usable: nothing of a body was left in it.
  const auto after = get(path_of(song_), "bytes=0-2");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "ID3");
}

TEST_F(LocalMediaServerTest, RefusesWrongSecretsAndPathsOutsideTheScope) {
  const std::string home = (root_.path() / "home").string();
  std::string other_secret = secret_;
  other_secret[0] = other_secret[0] == 'a' ? 'b' : 'a';
  const std::string encoded_song = percent_encode_component(song_.string());
  const std::string encoded_home = percent_encode_component(home);
  const std::vector<std::pair<std::string, int>> cases = {
      {"/" + other_secret + "/" + encoded_song, 404},       // wrong secret
      {"/" + secret_.substr(1) + "/" + encoded_song, 404},  // a shorter one
      {"/" + encoded_song, 404},                            // none
      {"/" + secret_, 404},                                 // no file part
      {path_of(secret_file_), 403},                         // plainly outside
      {path_of(root_.path() / "home/link.mp3"), 403},       // a link leading outside
      {path_of(root_.path() / "homework/x.mp3"), 403},      // a sibling sharing the prefix
      {"/" + secret_ + "/" + encoded_home + "%2F%2e%2e%2Fetc%2Fsecret.txt", 403},
      {"/" + secret_ + "/" + home + "/../etc/secret.txt", 403},  // plain slashes
      {"/" + secret_ + "/" + encoded_home + "%2FMusic%2Fsong.mp3%00.txt", 403},
      {path_of(root_.path() / "home/missing.mp3"), 404},
      {path_of(root_.path() / "home/folder.mp3"), 404},
  };
  for (const auto& [path, status] : cases) {
    const auto reply = get(path);
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, status) << path;
    EXPECT_EQ(reply->body.find("secret\n"), std::string::npos) << path;
    EXPECT_NE(reply->body, "secret") << path;
  }
  // The secret's own spelling in the query string does not stand in for it.
  const auto query = get("/x/" + encoded_song + "?" + secret_);
  ASSERT_TRUE(query);
  EXPECT_EQ(query->status, 404);
}

TEST_F(LocalMediaServerTest, AnswersPreflightsAndRefusesOtherMethods) {
  const auto preflight =
      client_->Options(path_of(song_).c_str(), {{"Origin", kOrigin},
                                                {"Access-Control-Request-Method", "GET"},
                                                {"Access-Control-Request-Headers", "range"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("GET"),
            std::string::npos);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Headers"), "Range, Content-Type");

  const auto post = client_->Post(path_of(song_).c_str(), "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD, OPTIONS");
}

// Audio the page hands over: kept under a key, served with ranges like a file, let go on DELETE.
TEST_F(LocalMediaServerTest, HoldsAudioThePageHandsOver) {
  const std::string path = "/" + secret_ + "/held/k1";
  const std::string track = "ID3" + std::string(7, 'y');  // 10 bytes
  const httplib::Headers from_page = {{"Origin", kOrigin}};
  const auto put = client_->Put(path.c_str(), from_page, track, "audio/mpeg");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 204);

  const std::vector<RangeCase> cases = {
      {"", 200, "", track},
      {"bytes=0-3", 206, "bytes 0-3/10", "ID3y"},
      {"bytes=8-", 206, "bytes 8-9/10", "yy"},
      // The media pipeline's read at the very end: empty, not an error.
      {"bytes=10-", 206, "", ""},
      {"bytes=11-", 416, "bytes */10", ""},
  };
  for (const auto& c : cases) {
    const auto reply = get(path, c.range);
    ASSERT_TRUE(reply) << c.range;
    EXPECT_EQ(reply->status, c.status) << c.range;
    EXPECT_EQ(reply->get_header_value("Content-Range"), c.content_range) << c.range;
    EXPECT_EQ(reply->body, c.body) << c.range;
    EXPECT_EQ(reply->get_header_value("Access-Control-Allow-Origin"), kOrigin) << c.range;
  }
  EXPECT_EQ(get(path)->get_header_value("Content-Type"), "audio/mpeg");

  // A page-chosen type that is not audio or video is never served as such.
  ASSERT_EQ(client_->Put(path.c_str(), from_page, "<script>", "text/html")->status, 204);
  EXPECT_EQ(get(path)->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(get(path)->get_header_value("X-Content-Type-Options"), "nosniff");

  ASSERT_EQ(client_->Delete(path.c_str(), from_page)->status, 204);
  EXPECT_EQ(get(path)->status, 404);
}

TEST_F(LocalMediaServerTest, RefusesHeldAudioWithoutTheSecretOrFromAnotherOrigin) {
  const std::string held = "/" + secret_ + "/held/";
  const std::vector<std::tuple<std::string, httplib::Headers, int>> puts = {
      {"/" + std::string(64, '0') + "/held/k1", {}, 404},       // wrong secret
      {held + "K1", {}, 404},                                   // keys are lowercase
      {held + "a%2F..%2Fb", {}, 404},                           // no paths in keys
      {held + std::string(65, 'a'), {}, 404},                   // too long
      {held + "k1", {{"Origin", "http://evil.example"}}, 403},  // another page
  };
  for (const auto& [path, headers, status] : puts) {
    const auto reply = client_->Put(path.c_str(), headers, "x", "audio/mpeg");
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, status) << path;
  }
  EXPECT_EQ(get(held + "k1")->status, 404);  // nothing was kept
  const auto post = client_->Post((held + "k1").c_str(), "x", "audio/mpeg");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
}

TEST(HeldAudio, KeepsTheNewestWithinItsLimit) {
  HeldAudio held(10);
  const auto entry = [](size_t bytes) {
    return HeldEntry{std::make_shared<const std::string>(bytes, 'x'), "audio/mpeg"};
  };
  EXPECT_TRUE(held.put("a", entry(4)));
  EXPECT_TRUE(held.put("b", entry(4)));
  EXPECT_TRUE(held.put("a", entry(3)));  // replaced, not counted twice
  EXPECT_EQ(held.total_bytes(), 7U);
  EXPECT_TRUE(held.put("c", entry(5)));  // "b" is now the oldest and goes
  EXPECT_FALSE(held.get("b"));
  EXPECT_TRUE(held.get("a") && held.get("c"));
  EXPECT_EQ(held.total_bytes(), 8U);
  EXPECT_FALSE(held.put("d", entry(11)));  // larger than the limit alone: nothing goes
  EXPECT_EQ(held.total_bytes(), 8U);
  held.drop("a");
  held.drop("missing");
  EXPECT_EQ(held.total_bytes(), 5U);
}

TEST(MediaSecret, IsFreshHexAndComparedWhole) {
  const auto first = make_media_secret();
  const auto second = make_media_secret();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9a-f]{64}")));
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(secret_matches(*first, *first));
  for (const std::string& given : {std::string(), first->substr(0, 63), *first + "0", *second}) {
    EXPECT_FALSE(secret_matches(given, *first)) << given;
  }
  EXPECT_FALSE(secret_matches("", ""));
}

}  // namespace
}  // namespace kavun::media
