// What one client can make the service hold or build: request heads are bounded in size and
// count (431/414), bodies are refused by their declared length before they are read (413),
// lengths are plain digits (400), only media routes answer byte ranges, and only the
// configured host names are served. Each against the running service over loopback.
#include <thread>

#include "support/api_fixture.hpp"
#include "support/raw_client.hpp"
#include "support/service_process.hpp"

namespace kavun::services::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Builds a whole GET head with a loopback Host header. `extra` must be complete header lines, each
// ending in CRLF; the final CRLF closes the head, so no body follows.
std::string get_request(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// One exchange on a fresh connection: the reply's status and text.
std::string round_trip(int port, const std::string& request) {
  // A new client per call, so no state from an earlier exchange on a reused connection can affect
  // the reply.
  RawClient client(port);
  client.send_text(request);
  return client.read_reply(10s);
}

// Starts one service on SQLite with a 64 KiB body limit. SetUp asserts that the harness came up,
// so a test body never runs without a service.
class RequestLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceHarness::Options options;
    // 64 * 1024 = 65536 bytes. The chunked case below sends 8 chunks of 16 KiB, 131072 bytes in
    // all, twice this.
    options.max_body_bytes = 64 * 1024;
    service_ = std::make_unique<ServiceHarness>(Backend::sqlite, options);
    ASSERT_TRUE(service_->unavailable().empty()) << service_->unavailable();
  }
  int port() const { return service_->port(); }

  std::unique_ptr<ServiceHarness> service_;
};

// Runs the program as a separate process, so resident_kib measures the service alone.
TEST(HeaderFlood, FiftyMegabytesOfHeadersCostNoMemoryAndTheServiceAnswers) {
  TempFolder folder;
  const int port = free_port();
  ServiceProcess process(
      {"--listen", "127.0.0.1:" + std::to_string(port), "--database",
       (folder.path() / "db.sqlite3").string(), "--media-dir", folder.path().string()},
      (folder.path() / "service.log").string());
  ASSERT_TRUE(process.wait_ready(port));
  // A first request before the memory reading, so memory taken by serving at all is already in
  // `before` and not counted as growth.
  ASSERT_EQ(status_of(round_trip(port, get_request("/api/music/track-plays?ids=t1"))), 200);
  const long before = process.resident_kib();

  // Four connections at once, 12.5 MB of "a:b" header lines each: 50 MB in all.
  const std::string lines = [] {
    std::string text;
    // 16384 lines of 5 bytes each make 81920 bytes per send.
    for (int i = 0; i < 16384; ++i) text += "a:b\r\n";
    return text;
  }();
  std::vector<std::thread> floods;
  std::vector<std::string> replies(4);
  for (int c = 0; c < 4; ++c) {
    floods.emplace_back([&, c] {
      RawClient client(port);
      if (!client.send_text("GET /api/music/track-plays?ids=t1 HTTP/1.1\r\nHost: 127.0.0.1\r\n")) {
        return;
      }
      // About 12.5 MB per connection in 81920-byte pieces: 153 sends make 12,533,760 bytes. A
      // failed send means the service stopped reading, which ends the loop early.
      for (std::size_t sent = 0; sent < 12'500'000; sent += lines.size()) {
        if (!client.send_text(lines)) break;  // the service closed the connection
      }
      // Each thread writes only its own slot of `replies`, so the vector needs no lock.
      replies[c] = client.read_until_closed(5s);
    });
  }
  for (auto& flood : floods) flood.join();
  const long after = process.resident_kib();
  std::printf("header flood: resident %ld KiB before, %ld KiB after 50 MB of headers\n", before,
              after);
  // Growth must stay under 50 * 1024 KiB, about all that was sent, so the service cannot have kept
  // the headers.
  EXPECT_LT(after - before, 50 * 1024) << "resident memory grew by more than 50 MB";
  EXPECT_EQ(status_of(round_trip(port, get_request("/api/music/track-plays?ids=t1"))), 200);
}

TEST_F(RequestLimits, OversizedHeadsAreRefused) {
  const std::string filler(200, 'v');
  std::string many, large;
  // 101 header lines; with Host that is more than the 100 of the accepted case.
  for (int i = 0; i < 101; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
  // 400 lines of about 208 bytes each, roughly 83,000 bytes: the total passes the limit though no
  // single line is long.
  for (int i = 0; i < 400; ++i) large += "X-" + std::to_string(i) + ": " + filler + "\r\n";
  const struct {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"100 headers",
       get_request("/api/music/track-plays?ids=t1",
                   [] {
                     std::string hundred;
                     // 99 lines plus Host make exactly 100 headers, the most that is expected to
                     // pass.
                     for (int i = 0; i < 99; ++i) hundred += "X-" + std::to_string(i) + ": v\r\n";
                     return hundred;
                   }()),
       200},
      {"101 headers", get_request("/api/music/track-plays?ids=t1", many), 431},
      {"a header line of 9 KiB",
       get_request("/api/music/track-plays?ids=t1",
                   "X-Long: " + std::string(9 * 1024, 'v') + "\r\n"),
       431},
      {"80 KiB of headers", get_request("/api/music/track-plays?ids=t1", large), 431},
      {"a request line of 9 KiB",
       get_request("/api/music/track-plays?ids=" + std::string(9 * 1024, 't')), 414},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = round_trip(port(), c.request);
    EXPECT_EQ(status_of(reply), c.status) << reply.substr(0, 300);
    // The message text is checked only on 431 replies.
    if (c.status == 431) {
      EXPECT_NE(reply.find("Request headers are too large"), std::string::npos);
    }
  }
  // After every refusal, an ordinary request still gets 200.
  EXPECT_EQ(service_->get("/api/music/track-plays?ids=t1").status, 200);
}

TEST_F(RequestLimits, LengthsAreDigitsAndLargeBodiesAreRefusedBeforeTheyAreRead) {
  // A POST head carrying the given Content-Length text verbatim, with no body after it.
  const auto post = [](const std::string& length) {
    return "POST /api/music/track-played HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\nContent-Length: " +
           length + "\r\n\r\n";
  };
  const struct {
    std::string length;
    int status;
  } cases[] = {
      {"+24000000", 400}, {"-1", 400},  {"0x10", 400},
      {"24000000", 413},  {"1 2", 400}, {"99999999999999999999999", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // No body is sent: the answer must come from the head alone, at once.
    const auto started = Clock::now();
    RawClient client(port());
    client.send_text(post(c.length));
    const auto reply = client.read_reply(5s);
    EXPECT_EQ(status_of(reply), c.status) << reply.substr(0, 300);
    // An answer within 2 s shows it came from the head alone; a service waiting for the declared
    // body would run to read_reply's 5 s.
    EXPECT_LT(Clock::now() - started, 2s);
  }
  // A chunked body is counted as it arrives and cut off at the limit.
  RawClient chunked(port());
  chunked.send_text(
      "POST /api/music/track-played HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
      "application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
  const std::string chunk(16 * 1024, ' ');
  for (int i = 0; i < 8; ++i) {
    // Hex 4000 is 16384, the size of each chunk, so eight chunks make 128 KiB. A failed send means
    // the service has already refused the body.
    if (!chunked.send_text("4000\r\n" + chunk + "\r\n")) break;
  }
  EXPECT_EQ(status_of(chunked.read_reply(5s)), 413);
}

TEST_F(RequestLimits, ByteRangesAreOnlyAnsweredOnMediaRoutes) {
  const auto plain = round_trip(port(), get_request("/api/music/track-plays?ids=t1"));
  // "bytes=0-" followed by 2700 ",0-" makes 2701 overlapping ranges, each covering the whole
  // resource.
  std::string ranges = "Range: bytes=0-";
  for (int i = 0; i < 2700; ++i) ranges += ",0-";
  const auto ranged =
      round_trip(port(), get_request("/api/music/track-plays?ids=t1", ranges + "\r\n"));
  EXPECT_EQ(status_of(ranged), 200);
  EXPECT_EQ(ranged.find("Content-Range"), std::string::npos);
  // The same size as the reply without Range shows the header was ignored rather than turned into
  // a multipart body.
  EXPECT_EQ(ranged.size(), plain.size()) << "a Range header must not grow a JSON reply";

  // A 5000-byte file in the harness's media folder, served under /media/.
  std::ofstream(service_->media_dir() / "song.mp3") << std::string(5000, 'x');
  const auto one = round_trip(port(), get_request("/media/song.mp3", "Range: bytes=10-19\r\n"));
  EXPECT_EQ(status_of(one), 206);
  EXPECT_NE(one.find("Content-Range: bytes 10-19/5000"), std::string::npos);
  // A 10-19 range is 10 bytes, so the reply ends with exactly those 10 bytes.
  EXPECT_EQ(one.substr(one.size() - 10), std::string(10, 'x'));
  const auto many = round_trip(port(), get_request("/media/song.mp3", ranges + "\r\n"));
  // Even on a media route, the 2701 overlapping ranges do not get 206: the whole 5000-byte file
  // comes back with 200.
  EXPECT_EQ(status_of(many), 200);
  EXPECT_NE(many.find("Content-Length: 5000"), std::string::npos);
}

// Host matching ignores case and port and accepts bracketed IPv6 loopback. A name that only begins
// with an allowed one, or an empty Host, gets 421.
TEST_F(RequestLimits, OnlyTheConfiguredHostNamesAreServed) {
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1", 200},
      {"127.0.0.1:8787", 200},
      {"localhost:8787", 200},
      {"LOCALHOST", 200},
      {"[::1]:8787", 200},
      {"evil.example", 421},
      {"evil.example:8787", 421},
      {"127.0.0.1.evil.example", 421},
      {"", 421},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const auto reply = round_trip(
        port(), "GET /api/music/track-plays?ids=t1 HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n");
    EXPECT_EQ(status_of(reply), c.status) << reply.substr(0, 300);
  }
  // HTTP/1.1 with no Host line at all is a malformed request (400), unlike an empty Host value
  // (421).
  EXPECT_EQ(status_of(round_trip(port(), "GET /api/music/track-plays?ids=t1 HTTP/1.1\r\n\r\n")),
            400);
  // A load balancer's health check: HTTP/1.0 without a Host header.
  EXPECT_EQ(status_of(round_trip(port(), "GET /api/music/public-channels HTTP/1.0\r\n\r\n")), 200);
}

TEST(HostNames, ProductionNamesReplaceTheLoopbackOnes) {
  ServiceHarness::Options options;
  options.adjust = [](Settings& settings) { settings.allowed_hosts = {"api.kavun.example"}; };
  ServiceHarness service(Backend::sqlite, options);
  ASSERT_TRUE(service.unavailable().empty()) << service.unavailable();
  const auto ask = [&](const std::string& host) {
    return status_of(
        round_trip(service.port(),
                   "GET /api/music/track-plays?ids=t1 HTTP/1.1\r\nHost: " + host + "\r\n\r\n"));
  };
  EXPECT_EQ(ask("api.kavun.example"), 200);
  // Upper case and an explicit port still match the configured name.
  EXPECT_EQ(ask("API.kavun.example:443"), 200);
  EXPECT_EQ(ask("127.0.0.1"), 421);
}

}  // namespace
}  // namespace kavun::services::testing
