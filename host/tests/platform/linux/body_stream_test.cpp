/*
 * Checks that an asset reply's body, turned into a GLib input stream, reads, seeks and fails like
 * a file while holding little in memory. The fixture serves files from a scratch home folder:
 * `get` asks `answer_asset_request` for a path with an optional Range header, and `stream_of`
 * hands the reply's body, shared, to `body_stream_new`. One test reads the start and end of a
 * sparse 4 GiB file and measures resident memory around it. The other checks seek bounds and that
 * a read reports a GError once the file shrinks under the stream.
 */
#include "platform/linux/body_stream.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "assets/asset_protocol.hpp"
#include "common/percent_encoding.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun::platform::linux_shell {
namespace {

namespace fs = std::filesystem;
using kavun::testing::ScratchDir;

// The resident memory of this process, from /proc/self/status.
uint64_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line reads like "VmRSS:   1234 kB": stoull skips the leading spaces and stops at " kB",
    // and kilobytes times 1024 gives bytes. If the file cannot be read or has no such line, the
    // result is 0.
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

class BodyStreamTest : public ::testing::Test {
 protected:
  assets::AssetReply get(const fs::path& path, std::optional<std::string_view> range) {
    // The whole path string is percent-encoded as one component behind a single leading slash.
    const std::string uri = "/" + percent_encode_component(path.string());
    return assets::answer_asset_request({uri, range, std::nullopt}, scope_,
                                        [] { return std::string("B"); });
  }
  static GInputStream* stream_of(assets::AssetReply& reply) {
    // The body is moved out of the reply, so `reply.body` must not be used afterwards; the stream
    // keeps the shared body alive.
    return body_stream_new(std::make_shared<const assets::AssetBody>(std::move(reply.body)));
  }

  ScratchDir home_;
  // `home_` is declared first, so the scratch folder exists before the scope is built from its
  // path.
  assets::AssetScope scope_{{home_.path()}};
};

TEST_F(BodyStreamTest, AFourGibFileIsServedByRangeWithFlatMemory) {
  constexpr uint64_t kSize = 4ULL * 1024 * 1024 * 1024;
  const fs::path movie = home_.path() / "movie.mp4";
  { std::ofstream(movie) << "head"; }
  fs::resize_file(movie, kSize);  // sparse: nothing of it is on the disk
  { std::ofstream(movie, std::ios::in | std::ios::out) << "head"; }

  const uint64_t before = resident_bytes();
  // "bytes=1-" asks for offset 1 to the end, so the body is kSize - 1 bytes long and starts with
  // "ead".
  auto reply = get(movie, "bytes=1-");
  ASSERT_EQ(reply.status, 206);
  GInputStream* stream = stream_of(reply);
  std::vector<char> buffer(256 * 1024);
  // Reads as a player does: the start, then (after a seek) the end. Reading all 4 GiB would
  // only take time; the reply above already holds whatever it would ever hold in memory.
  const auto read_up_to = [&](uint64_t limit) {
    uint64_t read = 0;
    for (gssize got;
         read < limit &&
         (got = g_input_stream_read(stream, buffer.data(), buffer.size(), nullptr, nullptr)) > 0;) {
      read += static_cast<uint64_t>(got);
    }
    return read;
  };
  ASSERT_EQ(g_input_stream_read(stream, buffer.data(), 3, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(buffer.data(), 3), "ead");
  // 128 MiB is exactly 512 reads of 256 KiB, so the loop stops on the limit and never reads past
  // it.
  EXPECT_EQ(read_up_to(128ULL * 1024 * 1024), 128ULL * 1024 * 1024);
  ASSERT_TRUE(
      g_seekable_seek(G_SEEKABLE(stream), -(64 * 1024 * 1024), G_SEEK_END, nullptr, nullptr));
  // After the seek only 64 MiB remain, so asking for up to kSize still ends at 64 MiB when a read
  // returns 0.
  EXPECT_EQ(read_up_to(kSize), 64ULL * 1024 * 1024);
  const uint64_t total = static_cast<uint64_t>(g_seekable_tell(G_SEEKABLE(stream)));
  const uint64_t after = resident_bytes();
  g_object_unref(stream);

  // Positions count from the body's start, so the end of a body that begins at file offset 1 is
  // kSize - 1.
  EXPECT_EQ(total, kSize - 1);
  // The std::min keeps the unsigned subtraction at zero if resident memory shrank.
  EXPECT_LT(after - std::min(after, before), 50ULL * 1024 * 1024)
      << "resident memory grew from " << before << " to " << after;
}

TEST_F(BodyStreamTest, SeeksWithinTheBodyAndFailsCleanlyWhenTheFileShrinks) {
  const fs::path song = home_.write("song.mp3", "0123456789");
  auto reply = get(song, std::nullopt);
  GInputStream* stream = stream_of(reply);
  auto* seekable = G_SEEKABLE(stream);
  ASSERT_TRUE(g_seekable_can_seek(seekable));
  char bytes[4] = {};
  // The body is the ten bytes "0123456789"; from offset 6 there are four left, and reading them
  // leaves the position at the end, 10.
  ASSERT_TRUE(g_seekable_seek(seekable, 6, G_SEEK_SET, nullptr, nullptr));
  EXPECT_EQ(g_input_stream_read(stream, bytes, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(bytes, 4), "6789");
  EXPECT_EQ(g_seekable_tell(seekable), 10);
  // Seeking one byte past the end is refused instead of clamped.
  EXPECT_FALSE(g_seekable_seek(seekable, 11, G_SEEK_SET, nullptr, nullptr));
  // Eight bytes back from the end is offset 2.
  ASSERT_TRUE(g_seekable_seek(seekable, -8, G_SEEK_END, nullptr, nullptr));

  fs::resize_file(song, 1);
  GError* error = nullptr;
  // The file is now one byte long, so a read at offset 2 has to return -1 with an error set rather
  // than 0.
  EXPECT_EQ(g_input_stream_read(stream, bytes, 4, nullptr, &error), -1);
  ASSERT_NE(error, nullptr);
  g_error_free(error);
  g_object_unref(stream);
}

}  // namespace
}  // namespace kavun::platform::linux_shell
