// An upload made for a track (`source_track_id`) gives that track the file's public address in
// the uploader's own playlists: in place, with its other members and its position unchanged,
// in the same transaction as the upload. Nothing is added, and a refused upload changes
// nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using nlohmann::json;

const std::string kMediaBase = "http://media.test/media";
const std::string kLocal = "asset://localhost/%2Fhome%2Fu%2Fplaylists%2Fp%2Fsong.mp3";

// The track as the page stores it, written out in the page's member order.
std::string local_track_text(const std::string& id, const std::string& address) {
  return R"({"id":")" + id + R"(","title":"My Song","artist":"","audioUrl":")" + address +
         R"(","durationSec":0,"source":"local","isVideo":false})";
}

std::string mp3_bytes(int seed) {
  std::string bytes = "ID3\x04";
  bytes.resize(600, '\0');
  for (std::size_t i = 4; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed) * 7) % 251);
  }
  return bytes;
}

class UploadTrackAddress : public ApiTest {
 protected:
  void SetUp() override {
    start({.adjust = [](Settings& s) { s.media_base_url = kMediaBase; }});
  }

  Answer add_raw(const std::string& playlist, const std::string& track_text,
                 const std::string& token) const {
    return service().request("POST", "/api/music/playlists/" + playlist + "/tracks", token,
                             R"({"track":)" + track_text + "}");
  }

  Answer upload(const std::string& bytes, const json& source_track_id,
                const std::string& token) const {
    json body{{"audio_base64", kavun::base64_encode(bytes)},
              {"filename", "song.mp3"},
              {"title", "My Song"},
              {"artist", ""},
              {"duration_sec", 0},
              {"cover_url", ""}};
    if (!source_track_id.is_discarded()) body["source_track_id"] = source_track_id;
    return service().post("/api/v1/music/upload-local", body, token);
  }

  // Each playlist's track ids and addresses, first to last, and the raw reply.
  Answer playlists(const std::string& token) const {
    return service().get("/api/music/playlists", token);
  }

  static std::vector<std::pair<std::string, std::string>> tracks_of(const Answer& answer,
                                                                    const std::string& playlist) {
    std::vector<std::pair<std::string, std::string>> tracks;
    for (const auto& item : answer.body["data"]) {
      if (item["id"] != playlist) continue;
      for (const auto& track : item["tracks"]) {
        tracks.emplace_back(track["id"].get<std::string>(), track["audioUrl"].get<std::string>());
      }
    }
    return tracks;
  }

  // Alice's playlist: a, the local track, b (first to last), and the same local track again
  // in a second playlist of hers; Bob keeps a track with the same id.
  void seed() {
    first_ = create_playlist("First", alice_);
    second_ = create_playlist("Second", alice_);
    bobs_ = create_playlist("Bob's", bob_);
    ASSERT_LT(add_track(first_, track("b"), alice_).status, 300);
    ASSERT_LT(add_raw(first_, local_track_text("local_x", kLocal), alice_).status, 300);
    ASSERT_LT(add_track(first_, track("a"), alice_).status, 300);
    ASSERT_LT(add_raw(second_, local_track_text("local_x", kLocal), alice_).status, 300);
    ASSERT_LT(add_raw(bobs_, local_track_text("local_x", kLocal), bob_).status, 300);
  }

  std::string first_, second_, bobs_;
};

TEST_P(UploadTrackAddress, TheUploadersTracksTakeThePublicAddressInPlace) {
  seed();
  const auto uploaded = upload(mp3_bytes(1), "local_x", alice_);
  ASSERT_EQ(uploaded.status, 200) << uploaded.text;
  const auto address = uploaded.body["public_url"].get<std::string>();
  ASSERT_EQ(address.rfind(kMediaBase + "/uploads/", 0), 0U) << address;

  const auto mine = playlists(alice_);
  using Tracks = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(tracks_of(mine, first_), (Tracks{{"a", "https://cdn.example/a.mp3"},
                                             {"local_x", address},
                                             {"b", "https://cdn.example/b.mp3"}}));
  EXPECT_EQ(tracks_of(mine, second_), (Tracks{{"local_x", address}}));
  // The stored form is the page's: same members in the same order, only the address new.
  const auto expected = local_track_text("local_x", address);
  const auto first_at = mine.text.find(expected);
  EXPECT_NE(first_at, std::string::npos) << mine.text;
  EXPECT_NE(mine.text.find(expected, first_at + 1), std::string::npos) << mine.text;
  // Another user's track of the same id is not the uploader's to change.
  EXPECT_EQ(tracks_of(playlists(bob_), bobs_), (Tracks{{"local_x", kLocal}}));
}

TEST_P(UploadTrackAddress, UploadsForNoTrackOrAGoneTrackChangeNothingAndAddNothing) {
  seed();
  const auto before = playlists(alice_).body;
  for (const json& source :
       {json(""), json(nullptr), json(json::value_t::discarded), json("local_removed")}) {
    const auto uploaded = upload(mp3_bytes(2), source, alice_);
    EXPECT_EQ(uploaded.status, 200) << source.dump() << uploaded.text;
  }
  auto after = playlists(alice_).body;
  for (auto& playlist : after["data"]) playlist.erase("updatedAt");
  auto expected = before;
  for (auto& playlist : expected["data"]) playlist.erase("updatedAt");
  EXPECT_EQ(after, expected);
}

TEST_P(UploadTrackAddress, ARefusedUploadLeavesTheTrackAlone) {
  seed();
  const struct {
    std::string bytes;
    json source;
    int status;
  } cases[] = {
      {"<html>not audio</html>", "local_x", 415},
      {mp3_bytes(3), 42, 400},
      {mp3_bytes(3), json::array({"local_x"}), 400},
  };
  for (const auto& c : cases) {
    const auto refused = upload(c.bytes, c.source, alice_);
    EXPECT_EQ(refused.status, c.status) << refused.text;
  }
  EXPECT_EQ(tracks_of(playlists(alice_), second_),
            (std::vector<std::pair<std::string, std::string>>{{"local_x", kLocal}}));
}

KAVUN_ON_BOTH_BACKENDS(UploadTrackAddress);

}  // namespace
}  // namespace kavun::services::testing
