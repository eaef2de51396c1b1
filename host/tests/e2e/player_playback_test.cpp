// Playback in the real program against the local stack: catalogue tracks from kavun-services
// play and follow one another, the system media player entry names the playing track and its
// play, pause, next and previous calls act on the player, and local files play through the
// host's media route inside the asset scope and nowhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "tests/support/child_process.hpp"
#include "tests/support/local_services.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(KAVUN_BUILD_DIR) / "kavun-music";
constexpr const char* kAudio = "audio[data-kavun-audio]";
constexpr const char* kVideo = "video[data-kavun-video]";

// The active slide of the player, or null before there is one.
constexpr const char* kActiveSlide = R"JS(
const player = window.__kavunPlayer;
if (!player) return null;
const state = player.store.get();
const slide = state.slides[state.activeIndex];
return slide ? { index: state.activeIndex, id: slide.id, title: slide.title,
                 artist: slide.artist || "", artwork: slide.thumbnailUrl || "",
                 audioUrl: slide.audioUrl } : null;
)JS";

// Seeks the audio element close to its end, then answers the new active index once the player
// moved on (null if it did not within 20 seconds).
constexpr const char* kSkipByEnding = R"JS(
const done = arguments[0];
const before = window.__kavunPlayer.store.get().activeIndex;
const audio = document.querySelector("audio[data-kavun-audio]");
audio.currentTime = audio.duration - 0.3;
const started = Date.now();
const look = () => {
  const now = window.__kavunPlayer.store.get().activeIndex;
  if (now !== before) return done(now);
  if (Date.now() - started > 20000) return done(null);
  setTimeout(look, 100);
};
look();
)JS";

// Plays one local file as the whole list: arguments are id, path and whether it is a video.
constexpr const char* kPlayLocalFile = R"JS(
const [id, path, isVideo] = arguments;
window.__kavunPlayer.actions.onPlayTracks([{ id, title: id, artist: "", source: "local", isVideo,
    audioUrl: "asset://localhost/" + encodeURIComponent(path) }]);
)JS";

// Fetches arguments[0] from the page; answers the status, or the failure's text.
constexpr const char* kFetchStatus = R"JS(
const [url, done] = arguments;
fetch(url).then((reply) => done({ status: reply.status }), (error) => done({ error: String(error) }));
)JS";

// The memory maps of the program's web processes: processes under the kernel's name for them
// whose parent runs `program`.
std::string web_process_maps(const fs::path& program) {
  std::error_code error;
  const fs::path wanted = fs::canonical(program, error);
  std::string maps;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    if (read_file(entry.path() / "comm") != "WebKitWebProces\n") continue;
    const std::string status = read_file(entry.path() / "status");
    std::smatch parent;
    if (!std::regex_search(status, parent, std::regex("PPid:\\s*(\\d+)"))) continue;
    std::error_code unreadable;
    if (fs::read_symlink(fs::path("/proc") / parent[1].str() / "exe", unreadable) != wanted) {
      continue;
    }
    maps += read_file(entry.path() / "maps");
  }
  return maps;
}

class PlayerPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    if (!fs::exists(kProgram)) GTEST_SKIP() << "build/kavun-music is not built";
    // The built UI names kavun-services at 8787: wait for a suite before to let it go, then fail.
    ASSERT_TRUE(wait_until_free(LocalServices::kPort, 2min))
        << "port 8787 stayed taken for two minutes (a running kavun-services or `make run`?); "
           "stop whatever listens there to run the playback tests";
    fs::create_directories(home());
    services_ = std::make_unique<LocalServices>(ensure_demo_media(), scratch_.path() / "services");
    bus_ = std::make_unique<SessionBus>(scratch_.path());
    session_ = start_player_session(kProgram, scratch_home_environment(home(), bus_->address()),
                                    scratch_.path() / "driver.log");
    ASSERT_TRUE(session_) << "the player engine did not start: "
                          << read_file(scratch_.path() / "driver.log");
  }

  [[nodiscard]] fs::path home() const { return scratch_.path() / "home"; }

  Json await_playback(const std::string& selector) {
    return await_media_playing(*session_, selector, 20000);
  }

  // The title in the Metadata of each media player entry on the bus.
  [[nodiscard]] std::vector<std::string> media_player_metadata() const {
    std::vector<std::string> found;
    for (const auto& name : bus_->names()) {
      if (!name.starts_with("org.mpris.MediaPlayer2.")) continue;
      found.push_back(
          bus_->gdbus({"call", "--session", "--dest", name, "--object-path",
                       "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
                       "org.mpris.MediaPlayer2.Player", "Metadata"}));
    }
    return found;
  }

  // The media player entry whose Metadata holds `text`, once one does (within ten seconds), or
  // "" with what the entries held last in `seen`.
  std::string media_player_with(const std::string& text, std::vector<std::string>& seen) const {
    for (int i = 0; i < 50; ++i) {
      seen.clear();
      for (const auto& name : bus_->names()) {
        if (!name.starts_with("org.mpris.MediaPlayer2.")) continue;
        seen.push_back(metadata_of(name));
        if (seen.back().find(text) != std::string::npos) return name;
      }
      std::this_thread::sleep_for(200ms);
    }
    return "";
  }

  [[nodiscard]] std::string metadata_of(const std::string& name) const {
    return bus_->gdbus({"call", "--session", "--dest", name, "--object-path",
                        "/org/mpris/MediaPlayer2", "--method",
                        "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                        "Metadata"});
  }

  // Calls a method of the player interface, as media keys and sound menus do.
  void call_player(const std::string& name, const std::string& method) const {
    const auto reply = bus_->gdbus({"call", "--session", "--dest", name, "--object-path",
                                    "/org/mpris/MediaPlayer2", "--method",
                                    "org.mpris.MediaPlayer2.Player." + method});
    EXPECT_EQ(reply, "()\n") << method;
  }

  static std::string title_entry(const std::string& title) {
    return "'xesam:title': <'" + title + "'>";
  }

  // Renders a short tone (and, for a video, a test picture) with ffmpeg.
  static void render_fixture(const fs::path& file, bool video) {
    fs::create_directories(file.parent_path());
    std::vector<std::string> args = {
        "-hide_banner", "-loglevel", "error", "-y",
        "-f",           "lavfi",     "-i",    "sine=frequency=440:duration=8"};
    if (video) {
      args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=8",
                               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast",
                               "-c:a", "aac", "-movflags", "+faststart", "-shortest"});
    } else {
      args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "64k"});
    }
    args.push_back(file.string());
    const auto output = run_to_end("/usr/bin/ffmpeg", args, {}, 60s);
    ASSERT_EQ(output.status, 0) << output.text;
  }

  ScratchDir scratch_;
  std::unique_ptr<LocalServices> services_;
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<WebDriverSession> session_;  // ended first: the program before its peers
};

TEST_F(PlayerPlaybackTest, CatalogueTracksPlayFromTheLocalStackOneAfterAnother) {
  ASSERT_TRUE(session_->wait_until(
      "const s = (() => {" + std::string(kActiveSlide) + "})(); return s !== null;", 30s))
      << "no catalogue track became active";
  const Json first = session_->execute(kActiveSlide);
  EXPECT_TRUE(first.at("audioUrl").get<std::string>().starts_with("http://127.0.0.1:8787/media/"))
      << first.dump();
  Json playback = await_playback(kAudio);
  ASSERT_EQ(playback.value("playing", false), true) << playback.dump();
  // The page's web process decodes the MP3 with mpg123; FFmpeg's plugin is not loaded for it.
  const std::string maps = web_process_maps(kProgram);
  EXPECT_NE(maps.find("/libgstmpg123.so"), std::string::npos)
      << "no web process found, or no mpg123";
  EXPECT_EQ(maps.find("/libgstlibav.so"), std::string::npos);

  // Three tracks in a row, each reached by letting the one before end.
  for (int change = 1; change <= 3; ++change) {
    const std::string previous_src = playback.at("src");
    const Json index = session_->execute_async(kSkipByEnding);
    ASSERT_TRUE(index.is_number()) << "the player did not move on after change " << change - 1;
    playback = await_playback(kAudio);
    EXPECT_EQ(playback.value("playing", false), true) << "change " << change << playback.dump();
    // Heard, not only playing: the element that took over is neither muted nor at volume 0.
    EXPECT_EQ(playback.value("muted", true), false) << "change " << change << playback.dump();
    EXPECT_GT(playback.value("volume", 0.0), 0.0) << "change " << change << playback.dump();
    EXPECT_NE(playback.value("src", ""), previous_src) << "change " << change;
  }

  // The desktop's media player entry names the track that plays now.
  const std::string title = session_->execute(kActiveSlide).at("title");
  bool named = false;
  std::vector<std::string> seen;
  for (int i = 0; i < 50 && !named; ++i) {
    seen = media_player_metadata();
    for (const auto& metadata : seen) {
      named = named || (metadata.find("'xesam:title': <'" + title + "'>") != std::string::npos);
    }
    if (!named) std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(named) << "no media player entry with the title " << title << " among "
                     << ::testing::PrintToString(seen);

  // Next, Previous, Pause and Play from the bus act on the player, and an entry follows with
  // the track's title, artist and artwork. (The web view registers a new entry when another
  // audio element takes over, so the entry is looked up again after each change.)
  const Json current = session_->execute(kActiveSlide);
  std::string player = media_player_with(title_entry(current.at("title")), seen);
  ASSERT_NE(player, "") << ::testing::PrintToString(seen);
  const std::string artist = current.at("artist");
  const std::string metadata = metadata_of(player);
  EXPECT_NE(
      metadata.find("'xesam:artist': <['" + (artist.empty() ? "Kavun Music" : artist) + "']>"),
      std::string::npos)
      << metadata;
  const std::string artwork = current.at("artwork");
  if (!artwork.empty()) {
    EXPECT_NE(metadata.find("'mpris:artUrl': <'" + artwork + "'>"), std::string::npos) << metadata;
  }
  const int start = current.at("index");
  const auto expect_track = [&](int index, const char* step) {
    ASSERT_TRUE(session_->wait_until(
        "return window.__kavunPlayer.store.get().activeIndex === " + std::to_string(index) + ";",
        10s))
        << step << ": the player is not at track " << index;
    const Json playback = await_playback(kAudio);
    EXPECT_EQ(playback.value("playing", false), true) << step << playback.dump();
    const std::string now = session_->execute(kActiveSlide).at("title");
    player = media_player_with(title_entry(now), seen);
    EXPECT_NE(player, "") << step << ": no entry names " << now << " among "
                          << ::testing::PrintToString(seen);
  };
  call_player(player, "Next");
  expect_track(start + 1, "Next");
  call_player(player, "Previous");
  expect_track(start, "Previous");
  call_player(player, "Pause");
  EXPECT_TRUE(session_->wait_until(
      "return document.querySelector('" + std::string(kAudio) + "').paused;", 10s))
      << "Pause did not pause the audio";
  call_player(player, "Play");
  const Json resumed = await_playback(kAudio);
  EXPECT_EQ(resumed.value("playing", false), true) << "Play: " << resumed.dump();
}

TEST_F(PlayerPlaybackTest, LocalFilesPlayInsideTheAssetScopeOnly) {
  const fs::path song = home() / "Music/local a.mp3";  // a space, as real names have
  const fs::path clip = home() / "Videos/local-v.mp4";
  const fs::path outside = scratch_.path() / "outside/outside.mp3";
  render_fixture(song, false);
  render_fixture(clip, true);
  fs::create_directories(outside.parent_path());
  fs::copy_file(song, outside);

  const Json reply = session_->execute_async(
      "const done = arguments[0];"
      "window.webkit.messageHandlers.kavun.postMessage({ cmd: 'local_media_base', args: {} })"
      "  .then(done, (e) => done(JSON.stringify({ rejected: String(e) })));");
  const std::string base = Json::parse(reply.get<std::string>()).at("ok").at("base");
  ASSERT_TRUE(std::regex_match(base, std::regex(R"(http://127\.0\.0\.1:\d+/[0-9a-f]{64}/)")))
      << base;

  session_->execute(kPlayLocalFile, Json::array({"local_a", song.string(), false}));
  ASSERT_TRUE(session_->wait_until(
      "return window.__kavunPlayer.store.get().slides[0]?.id === 'local_a';", 10s));
  const Json song_playback = await_playback(kAudio);
  EXPECT_EQ(song_playback.value("playing", false), true) << song_playback.dump();

  session_->execute(kPlayLocalFile, Json::array({"local_v", clip.string(), true}));
  const Json clip_playback = await_playback(kVideo);
  EXPECT_EQ(clip_playback.value("playing", false), true) << clip_playback.dump();
  EXPECT_TRUE(clip_playback.value("src", "").starts_with(base)) << clip_playback.dump();

  // Outside the scope: refused by the "asset" scheme and by the media route alike, and the
  // player does not play it. A wrong secret finds nothing, even for a file in the scope.
  const auto encode = [&](const fs::path& path) -> std::string {
    return session_->execute("return encodeURIComponent(arguments[0]);",
                             Json::array({path.string()}));
  };
  const auto status_of = [&](const std::string& url) {
    return session_->execute_async(kFetchStatus, Json::array({url}));
  };
  EXPECT_EQ(status_of("asset://localhost/" + encode(outside)), (Json{{"status", 403}}));
  EXPECT_EQ(status_of(base + encode(outside)), (Json{{"status", 403}}));
  const std::string wrong_base =
      std::regex_replace(base, std::regex("/[0-9a-f]{64}/"), "/" + std::string(64, '0') + "/");
  EXPECT_EQ(status_of(wrong_base + encode(song)), (Json{{"status", 404}}));
  EXPECT_EQ(status_of(base + encode(song)), (Json{{"status", 200}}));

  session_->execute(kPlayLocalFile, Json::array({"local_out", outside.string(), false}));
  ASSERT_TRUE(session_->wait_until(
      "return window.__kavunPlayer.store.get().slides[0]?.id === 'local_out';", 10s));
  const Json refused = await_media_playing(*session_, kAudio, 5000);
  EXPECT_EQ(refused.value("playing", true), false) << refused.dump();
}

}  // namespace
}  // namespace kavun::testing
