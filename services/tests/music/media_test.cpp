// The media route: content types, byte ranges, entity tags, and paths that must not leave
// the media folder.
#include <gtest/gtest.h>

#include "media/media_path.hpp"
#include "support/service_harness.hpp"
#include "support/write_file.hpp"

namespace kavun::services::testing {
namespace {

// "ID3" followed by letters cycling a to z by position. Index 3 is 'd' (3 % 26 = 3), so every byte
// depends on its offset and a wrong range shows up in the body.
std::string numbered_bytes(std::size_t size) {
  std::string bytes = "ID3";
  for (std::size_t i = bytes.size(); i < size; ++i)
    bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(service_.unavailable(), "");
    // An MP3, a file with a JPEG header and no extension, a file beside the media folder, and a
    // link inside the folder to that outside file. The path tests reach for the last two.
    write_file(service_.media_dir() / "vocab-audio/travel/4017.mp3", audio_);
    write_file(service_.media_dir() / "images/7390001000000000000/public",
               std::string("\xFF\xD8\xFF\xE0") + "jpeg body");
    write_file(service_.media_dir().parent_path() / "secret.txt", "outside");
    std::filesystem::create_symlink(service_.media_dir().parent_path() / "secret.txt",
                                    service_.media_dir() / "link.txt");
  }
  // Serving files needs no storage, so one backend is enough.
  ServiceHarness service_{Backend::sqlite};
  // 5000 bytes, which is the total that every Content-Range below expects.
  const std::string audio_ = numbered_bytes(5000);
};

TEST_F(MediaTest, ServesFilesWithTheirTypes) {
  auto http = service_.client();
  auto audio = http.Get("/media/vocab-audio/travel/4017.mp3");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->status, 200);
  EXPECT_EQ(audio->body, audio_);
  EXPECT_EQ(audio->get_header_value("Content-Type"), "audio/mpeg");
  EXPECT_EQ(audio->get_header_value("Accept-Ranges"), "bytes");
  EXPECT_EQ(audio->get_header_value("Cache-Control"), "public, max-age=86400");

  auto cover = http.Get("/media/images/7390001000000000000/public");
  ASSERT_TRUE(cover);
  // The file has no extension, yet it is served as image/jpeg.
  EXPECT_EQ(cover->get_header_value("Content-Type"), "image/jpeg");
}

TEST_F(MediaTest, AnswersByteRanges) {
  auto http = service_.client();
  const struct {
    const char* range;
    std::size_t from;
    std::size_t length;
  } cases[] = {{"bytes=0-9", 0, 10},
               {"bytes=4990-", 4990, 10},
               {"bytes=-5", 4995, 5},
               {"bytes=100-199", 100, 100},
               // An end past the file is cut at its last byte (the library alone announced it).
               {"bytes=4990-9999", 4990, 10}};
  for (const auto& c : cases) {
    auto result = http.Get("/media/vocab-audio/travel/4017.mp3", {{"Range", c.range}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 206) << c.range;
    EXPECT_EQ(result->body, audio_.substr(c.from, c.length)) << c.range;
    // The end is from + length - 1, for example 4990 + 10 - 1 = 4999. The total is always 5000.
    EXPECT_EQ(
        result->get_header_value("Content-Range"),
        "bytes " + std::to_string(c.from) + "-" + std::to_string(c.from + c.length - 1) + "/5000")
        << c.range;
  }
  auto beyond = http.Get("/media/vocab-audio/travel/4017.mp3", {{"Range", "bytes=6000-7000"}});
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->status, 416);
  EXPECT_EQ(beyond->get_header_value("Content-Range"), "bytes */5000");
}

TEST_F(MediaTest, AnswersSeveralRangesWithTheWholeFile) {
  auto http = service_.client();
  // With two ranges, the whole file comes back as 200 without a Content-Range header.
  auto result = http.Get("/media/vocab-audio/travel/4017.mp3", {{"Range", "bytes=0-2,5-100"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, audio_);
  EXPECT_FALSE(result->has_header("Content-Range"));
}

TEST_F(MediaTest, RevalidatesWithTheEntityTag) {
  auto http = service_.client();
  auto first = http.Get("/media/vocab-audio/travel/4017.mp3");
  ASSERT_TRUE(first);
  const auto tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  // Sending back the tag from the first answer yields 304 with an empty body. A different tag gets
  // the file again.
  auto again = http.Get("/media/vocab-audio/travel/4017.mp3", {{"If-None-Match", tag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  auto other = http.Get("/media/vocab-audio/travel/4017.mp3", {{"If-None-Match", "\"other\""}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
}

TEST_F(MediaTest, RefusesPathsOutsideTheFolder) {
  auto http = service_.client();
  // Encoded dots and slashes, backslashes, an absolute path and the link must all get 400 or 404.
  // Even "." and a doubled slash are refused although they name a file inside the folder. No
  // answer may contain the outside file's text.
  for (const char* path : {
           "/media/..%2fsecret.txt",
           "/media/%2e%2e/secret.txt",
           "/media/%2E%2E%2Fsecret.txt",
           "/media/vocab-audio/%2e%2e/%2e%2e/secret.txt",
           "/media/vocab-audio/travel/..%2f..%2f..%2fsecret.txt",
           "/media/%2fetc%2fpasswd",
           "/media/vocab-audio%5c..%5c..%5csecret.txt",
           "/media/link.txt",
           "/media/./vocab-audio/travel/4017.mp3",
           "/media/vocab-audio//travel/4017.mp3",
       }) {
    auto result = http.Get(path);
    ASSERT_TRUE(result) << path;
    EXPECT_TRUE(result->status == 400 || result->status == 404) << path << " " << result->status;
    EXPECT_EQ(result->body.find("outside"), std::string::npos) << path;
  }
  auto missing = http.Get("/media/vocab-audio/travel/none.mp3");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// Only a relative path of plain names that ends at a regular file is accepted. "a/../a/b.mp3" is
// refused even though it reaches the same file, as are a leading slash, a backslash, an empty path
// and a folder ("a" or "a/").
TEST(MediaPath, AcceptsOnlyPlainNamesInsideTheRoot) {
  const TempFolder folder;
  const auto root = folder.path() / "kavun-media-path-test";
  write_file(root / "a/b.mp3", "x");
  const struct {
    const char* relative;
    bool found;
  } cases[] = {
      {"a/b.mp3", true},   {"a/../a/b.mp3", false}, {"../kavun-media-path-test/a/b.mp3", false},
      {"/a/b.mp3", false}, {"a/", false},           {"a", false},
      {"", false},         {"a\\b.mp3", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(media::resolve_media_path(root, c.relative).ok(), c.found) << c.relative;
  }
}

}  // namespace
}  // namespace kavun::services::testing
