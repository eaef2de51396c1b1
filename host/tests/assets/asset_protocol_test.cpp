/*
 * Tests how answer_asset_request turns a percent-encoded absolute path and an optional Range
 * header into an AssetReply: a status, a content type, headers and a body read through read_at. A
 * path is served only when it resolves inside the scope. Traversal, links leading out, link loops,
 * hidden names and the data folder's other contents get 403 with a text body, and a missing file
 * gets 404. Ranges are parsed by parse_range_header against the file size, overlapping and
 * touching ranges merge, and too many separate ranges fall back to the whole file. The body keeps
 * the opened file, not a copy of its bytes.
 */
#include "assets/asset_protocol.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "assets/byte_ranges.hpp"
#include "common/percent_encoding.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun::assets {
namespace {

using testing::ScratchDir;

// The whole body of a (small) reply, read the way the shell reads it: piece by piece.
std::string text_of(const AssetReply& reply) {
  // Reads from offset 0 until read_at fails or returns 0 bytes, appending each piece. A failed
  // read simply ends the text, so a test that must see the failure calls read_at itself.
  std::string text;
  char buffer[7];  // small on purpose: reads must cross piece boundaries
  for (uint64_t at = 0;;) {
    const auto got = reply.body.read_at(at, buffer, sizeof(buffer));
    if (!got || *got == 0) break;
    text.append(buffer, *got);
    at += *got;
  }
  return text;
}

class AssetProtocolTest : public ::testing::Test {
 protected:
  // The tree holds a 10-byte song inside the scope, a file outside it, a link from inside the
  // scope to that outside file, and a link that points at itself, so resolving it loops.
  AssetProtocolTest() {
    song_ = root_.write("home/Music/song.mp3", "ID3" + std::string(7, 'x'));  // 10 bytes
    secret_ = root_.write("etc/secret.txt", "secret");
    std::filesystem::create_symlink(secret_, root_.path() / "home/link.txt");
    std::filesystem::create_symlink(root_.path() / "home/loop", root_.path() / "home/loop");
  }
  // The path is percent-encoded as one component behind a leading slash and sent with the page
  // origin localhost:3001. The boundary maker always returns BOUNDARY, so multipart bodies can be
  // compared as plain text.
  AssetReply get(const std::string& path, std::optional<std::string_view> range = std::nullopt) {
    const std::string uri = "/" + percent_encode_component(path);
    return answer_asset_request({uri, range, "http://localhost:3001"}, scope_,
                                [] { return std::string("BOUNDARY"); });
  }
  // Returns the first header with exactly this name, or an empty string, which the tests read as
  // absent.
  static std::string header(const AssetReply& reply, const std::string& name) {
    for (const auto& [key, value] : reply.headers) {
      if (key == name) return value;
    }
    return "";
  }

  ScratchDir root_;
  std::filesystem::path song_, secret_;
  // Two scope folders, one nested inside the other.
  AssetScope scope_{{root_.path() / "home", root_.path() / "home/Music"}};
};

// The reply echoes the origin given in the request and lists Content-Range among the exposed
// headers, so a page script can read it on range replies.
TEST_F(AssetProtocolTest, AnswersFilesInsideTheScopeWithTypeAndOrigin) {
  const auto reply = get(song_.string());
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "audio/mpeg");
  EXPECT_EQ(reply.body.size(), 10U);
  EXPECT_EQ(header(reply, "Access-Control-Allow-Origin"), "http://localhost:3001");
  EXPECT_NE(header(reply, "Access-Control-Expose-Headers").find("Content-Range"),
            std::string::npos);
}

// Paths are judged after resolving links and ".." segments. The homework case shows the check
// compares whole folder names, not a text prefix. A name too long to resolve is refused with 403,
// not 404.
TEST_F(AssetProtocolTest, RefusesPathsOutsideTheScope) {
  const auto home = (root_.path() / "home").string();
  const std::vector<std::pair<std::string, int>> cases = {
      {secret_.string(), 403},                           // plainly outside
      {home + "/../etc/secret.txt", 403},                // traversal
      {(root_.path() / "home/link.txt").string(), 403},  // a link leading outside
      {(root_.path() / "homework/x").string(), 403},     // a sibling sharing the prefix
      {home + "/missing.mp3", 404},
      {home + "/loop/song.mp3", 403},                            // a loop of links
      {home + "/" + std::string(5000, 'a') + "/song.mp3", 403},  // a name too long to resolve
  };
  for (const auto& [path, status] : cases) {
    const auto reply = get(path);
    EXPECT_EQ(reply.status, status) << path;
  }
  // The 403 and 404 bodies are plain messages ending with the requested path.
  EXPECT_EQ(text_of(get(secret_.string())),
            "asset protocol not configured to allow the path: " + secret_.string());
  EXPECT_EQ(text_of(get(home + "/missing.mp3")),
            "File does not exist at path: " + home + "/missing.mp3");
}

TEST(AssetScopeTest, HiddenNamesAreOutsideExceptOnTheWayIntoTheDataFolder) {
  ScratchDir root;
  const auto home = root.path() / "home";
  const auto data = home / ".local/share/app.kavun.music";
  const auto playlist_song =
      root.write("home/.local/share/app.kavun.music/playlists/p1/a.mp3", "x");
  const auto key = root.write("home/.ssh/id_ed25519", "key");
  std::filesystem::create_symlink(key,
                                  root.write("home/Music/song.mp3", "x").parent_path() / "k.mp3");
  // As the cases use the three lists: scope folders, folders reachable even below hidden names
  // (the playlists), and excluded folders (the data folder). ~/.local/share/other is refused
  // because of the hidden .local, while the playlists under the same hidden names are served.
  const AssetScope scope({home, home / "Music"}, {data / "playlists"}, {data});

  // These files exist, so each 403 below comes from the scope rules and not from a missing file.
  root.write("home/.local/share/other/x.mp3", "x");
  root.write("home/Music/.cache/x.mp3", "x");
  root.write("home/.local/share/app.kavun.music/.kavun-partial-ab12cd", "x");
  root.write("home/.local/share/app.kavun.music/playlists/p1/.hidden.mp3", "x");
  const std::vector<std::pair<std::filesystem::path, int>> cases = {
      {home / "Music/song.mp3", 200},
      {playlist_song, 200},
      {key, 403},                                // ~/.ssh
      {home / "Music/k.mp3", 403},               // a link into ~/.ssh
      {home / ".local/share/other/x.mp3", 403},  // another program's data
      {home / "Music/.cache/x.mp3", 403},        // hidden below a scope folder
      {data / ".kavun-partial-ab12cd", 403},     // hidden inside the data folder
      {data / "playlists/p1/.hidden.mp3", 403},
  };
  for (const auto& [path, status] : cases) {
    const std::string uri = "/" + percent_encode_component(path.string());
    const auto reply = answer_asset_request({uri, std::nullopt, std::nullopt}, scope,
                                            [] { return std::string("B"); });
    EXPECT_EQ(reply.status, status) << path;
  }
}

// The data folder also holds the web view's profile (local storage with the sign-in session,
// cookies) and lies in the home folder's scope when XDG_DATA_HOME is not hidden; only the
// copied playlist files inside it are reachable, and nothing of the log folder is.
TEST(AssetScopeTest, OnlyThePlaylistsFolderOfTheDataFolderIsReachable) {
  ScratchDir root;
  const auto home = root.path() / "home";
  const auto data = home / "data/app.kavun.music";
  const auto logs = home / "state/app.kavun.music/logs";
  // Both the data and the log folder lie inside home, the only scope folder. The last case shows a
  // sibling of the data folder stays reachable, so only the listed folders are cut out.
  const AssetScope scope({home}, {data / "playlists"}, {data, logs});
  const std::vector<std::pair<std::filesystem::path, int>> cases = {
      {root.write("home/data/app.kavun.music/playlists/p1/a.mp3", "x"), 200},
      {root.write("home/data/app.kavun.music/webview/localstorage/http_localhost_3001.sqlite3",
                  "session"),
       403},
      {root.write("home/data/app.kavun.music/webview/cookies.sqlite", "c"), 403},
      {root.write("home/data/app.kavun.music/x.mp3", "x"), 403},
      {root.write("home/state/app.kavun.music/logs/kavun-music.log", "log"), 403},
      {root.write("home/data/other/x.mp3", "x"), 200},
  };
  for (const auto& [path, status] : cases) {
    const std::string uri = "/" + percent_encode_component(path.string());
    const auto reply = answer_asset_request({uri, std::nullopt, std::nullopt}, scope,
                                            [] { return std::string("B"); });
    EXPECT_EQ(reply.status, status) << path;
  }
}

// The traversal is encoded after the folder, so it appears only once the URI is decoded; the check
// must run on the decoded, resolved path.
TEST_F(AssetProtocolTest, EncodedTraversalIsRefusedToo) {
  const std::string uri = "/" + percent_encode_component((root_.path() / "home").string()) +
                          "%2F%2E%2E%2Fetc%2Fsecret.txt";
  const auto reply = answer_asset_request({uri, std::nullopt, std::nullopt}, scope_,
                                          [] { return std::string("B"); });
  EXPECT_EQ(reply.status, 403);
  const std::string text = text_of(reply);
  // find and rfind agree only when "secret" occurs at most once. That allows the path in the
  // message but not the file's content, which is the same word.
  EXPECT_EQ(text.find("secret"), text.rfind("secret"))
      << "the file's content must not leak: " << text;
}

// Against the 10-byte song: 0-3 gives offsets 0 to 3, -4 the last four (6-9), and 8- runs to the
// end (8-9).
TEST_F(AssetProtocolTest, ServesSingleSuffixAndMultipleRanges) {
  const auto single = get(song_.string(), "bytes=0-3");
  EXPECT_EQ(single.status, 206);
  EXPECT_EQ(text_of(single), "ID3x");
  EXPECT_EQ(header(single, "Content-Range"), "bytes 0-3/10");

  const auto suffix = get(song_.string(), "bytes=-4");
  EXPECT_EQ(text_of(suffix), "xxxx");
  EXPECT_EQ(header(suffix, "Content-Range"), "bytes 6-9/10");

  const auto open_end = get(song_.string(), "bytes=8-");
  EXPECT_EQ(header(open_end, "Content-Range"), "bytes 8-9/10");

  // Two ranges make a multipart body. Each part carries its own Content-Type and Content-Range
  // lines and a CRLF after its bytes, and the closing boundary ends with "--".
  const auto multiple = get(song_.string(), "bytes=0-1, 5-5");
  EXPECT_EQ(multiple.status, 206);
  EXPECT_EQ(multiple.content_type, "multipart/byteranges; boundary=BOUNDARY");
  EXPECT_EQ(text_of(multiple),
            "--BOUNDARY\r\nContent-Type: audio/mpeg\r\nContent-Range: bytes 0-1/10\r\n\r\nID\r\n"
            "--BOUNDARY\r\nContent-Type: audio/mpeg\r\nContent-Range: bytes 5-5/10\r\n\r\nx\r\n"
            "--BOUNDARY--\r\n");

  // A range starting at the size (10) cannot be met, so Content-Range gives only the total length.
  const auto unsatisfiable = get(song_.string(), "bytes=10-20");
  EXPECT_EQ(unsatisfiable.status, 416);
  EXPECT_EQ(header(unsatisfiable, "Content-Range"), "bytes */10");
}

// 1000 two-byte ranges spaced 5 apart (0-1, 5-6, ... 4995-4996) exceed the separate-range limit
// and give the whole file with 200. 1000 copies of 0- merge into the single range 0-4999. Either
// way the body stays at the file's 5000 bytes.
TEST_F(AssetProtocolTest, AThousandRangesCostNoMoreThanTheFile) {
  const auto big = root_.write("home/Music/big.mp3", std::string(5000, 'b'));
  std::string separate = "bytes=";
  std::string repeated = "bytes=";
  for (int i = 0; i < 1000; ++i) {
    separate += (i ? "," : "") + std::to_string(i * 5) + "-" + std::to_string(i * 5 + 1);
    repeated += (i ? "," : "") + std::string("0-");
  }
  const auto whole = get(big.string(), separate);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body.size(), 5000U);
  const auto once = get(big.string(), repeated);
  EXPECT_EQ(once.status, 206);
  EXPECT_EQ(once.body.size(), 5000U);
  EXPECT_EQ(header(once, "Content-Range"), "bytes 0-4999/5000");
}

TEST_F(AssetProtocolTest, RepliesHoldTheOpenFileNotItsBytes) {
  // A sparse file far larger than memory would allow to copy.
  const auto huge = root_.path() / "home/Videos/huge.mp4";
  std::filesystem::create_directories(huge.parent_path());
  { std::ofstream(huge) << "ftyp"; }
  // resize_file extends the file to 64 GiB without writing data, so the reply's size must come
  // from the file's length, and the tail past "ftyp" reads back as zero bytes.
  std::filesystem::resize_file(huge, 64ULL * 1024 * 1024 * 1024);
  const auto whole = get(huge.string());
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body.size(), 64ULL * 1024 * 1024 * 1024);
  const auto tail = get(huge.string(), "bytes=-3");
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(text_of(tail), std::string(3, '\0'));
}

TEST_F(AssetProtocolTest, AFileRemovedOrCutShortMidStreamEndsCleanly) {
  const auto song = root_.write("home/Music/going.mp3", std::string(1000, 'g'));
  const auto removed = get(song.string());
  char buffer[100];
  // The first piece is read before the removal, so the rest comes through the handle the reply
  // already holds.
  ASSERT_EQ(removed.body.read_at(0, buffer, sizeof(buffer)).value(), 100U);
  std::filesystem::remove(song);
  // The reply reads from the file it opened: the rest still comes, whole.
  EXPECT_EQ(text_of(removed), std::string(1000, 'g'));

  const auto cut = root_.write("home/Music/cut.mp3", std::string(1000, 'c'));
  const auto shrunk = get(cut.string());
  // The reply was made while the file had 1000 bytes; after the cut, offset 500 no longer exists.
  std::filesystem::resize_file(cut, 10);
  const auto beyond = shrunk.body.read_at(500, buffer, sizeof(buffer));
  EXPECT_FALSE(beyond) << "the announced length cannot be kept: the read must fail, not pad";
}

// Against a 100-byte file: headers that are not bytes= or do not parse give the whole file, and
// ends past the size are clamped to 99. A suffix longer than the file covers all of it. -0, or a
// start at 100, is unsatisfiable unless another range remains. Ranges come back sorted, merged
// when they overlap or touch.
TEST(ByteRanges, ParsesHeadersAgainstTheFileSize) {
  struct Case {
    std::optional<std::string_view> header;
    RangeOutcome outcome;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
  };
  // Sixteen separate ranges are still served as parts; a seventeenth turns the answer into the
  // whole file.
  const std::vector<Case> cases = {
      {std::nullopt, RangeOutcome::Whole, {}},
      {"items=0-1", RangeOutcome::Whole, {}},
      {"bytes=", RangeOutcome::Whole, {}},
      {"bytes=5-2", RangeOutcome::Whole, {}},
      {"bytes=a-b", RangeOutcome::Whole, {}},
      {"bytes=0-0", RangeOutcome::Partial, {{0, 0}}},
      {"bytes=95-200", RangeOutcome::Partial, {{95, 99}}},
      {"bytes=-500", RangeOutcome::Partial, {{0, 99}}},
      {"bytes=-0", RangeOutcome::Unsatisfiable, {}},
      {"bytes=100-", RangeOutcome::Unsatisfiable, {}},
      {"bytes=100-101, 0-1", RangeOutcome::Partial, {{0, 1}}},
      {"bytes=0-1, 1-3", RangeOutcome::Partial, {{0, 3}}},  // overlapping: merged
      {"bytes=0-1, 2-3", RangeOutcome::Partial, {{0, 3}}},  // touching: merged
      {"bytes=50-60, 0-1", RangeOutcome::Partial, {{0, 1}, {50, 60}}},
      {"bytes=0-, 0-, 0-, -100", RangeOutcome::Partial, {{0, 99}}},
      {"bytes=0-0,2-2,4-4,6-6,8-8,10-10,12-12,14-14,16-16,18-18,20-20,22-22,24-24,26-26,28-28,"
       "30-30",
       RangeOutcome::Partial,
       {{0, 0},
        {2, 2},
        {4, 4},
        {6, 6},
        {8, 8},
        {10, 10},
        {12, 12},
        {14, 14},
        {16, 16},
        {18, 18},
        {20, 20},
        {22, 22},
        {24, 24},
        {26, 26},
        {28, 28},
        {30, 30}}},
      {"bytes=0-0,2-2,4-4,6-6,8-8,10-10,12-12,14-14,16-16,18-18,20-20,22-22,24-24,26-26,28-28,"
       "30-30,32-32",
       RangeOutcome::Whole,  // 17 separate ranges
       {}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_range_header(c.header, 100);
    EXPECT_EQ(parsed.outcome, c.outcome) << c.header.value_or("(none)");
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    // Only first and last are compared, as pairs, so the expected ranges can be written inline.
    for (const auto& r : parsed.ranges) ranges.emplace_back(r.first, r.last);
    EXPECT_EQ(ranges, c.ranges) << c.header.value_or("(none)");
  }
}

}  // namespace
}  // namespace kavun::assets
