/*
 * Exercises UiServer over real loopback sockets. A fixture starts it on a port the OS chooses,
 * with a bundle handler over three in-memory files and a one-directive policy; the tests then talk
 * to it through httplib clients or hand-written request bytes. They check page fallback and
 * security headers, keep-alive connections served in any order, Connection: close, strict
 * Content-Length parsing, the body size limit, dropping a reader that stalls past the write
 * time-out, bind failure and retry, and the accept pause per errno. Several tests start their own
 * server with a lambda handler instead of the fixture.
 */
#include "server/ui_server.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <asio.hpp>
#include <thread>

#include "config/app_config.hpp"
#include "server/accept_pause.hpp"
#include "server/bundle_handler.hpp"
#include "tests/support/test_bundle.hpp"

namespace kavun::server {
namespace {

using asio::ip::tcp;

// Each test gets a fresh server, so state left on a connection or in the server never leaks
// between tests.
class UiServerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: policy_, then bundle_, then server_. The server's
  // handler reads bundle_.get() and policy_, so those two must stay declared above server_. The
  // bundle's global hash and the per-file hash for /index.html are joined into one script-src, as
  // the first test expects.
  UiServerTest()
      : bundle_({{"/index.html", "<script>x()</script>index"},
                 {"/desktop-auth.html", "<style nonce=\"__KAVUN_STYLE_NONCE__\"></style>auth"},
                 {"/data/music/a.json", "[1]"}},
                {"'sha256-g'"}, {{"/index.html", {"'sha256-i'"}}}),
        server_(UiServer::start({.host = "127.0.0.1", .port = "0"},
                                make_bundle_handler(bundle_.get(), policy_))) {
    // Blocks until the listener is bound or binding fails. On failure port_ stays 0, so the tests'
    // connections fail visibly instead of the fixture reading an empty value.
    auto bound = server_->wait_until_bound();
    EXPECT_TRUE(bound);
    port_ = bound ? *bound : 0;
  }

  // Sends raw bytes on an open connection and reads one whole answer.
  static std::string exchange(tcp::socket& socket, const std::string& request) {
    asio::write(socket, asio::buffer(request));
    std::string data;
    asio::error_code error;
    size_t head_end = 0;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      char chunk[4096];
      const size_t n = socket.read_some(asio::buffer(chunk), error);
      if (error) return data;
      data.append(chunk, n);
    }
    const size_t length_at = data.find("Content-Length: ");
    // stoul stops at the first non-digit, so the trailing "\r\n" does not matter.
    const size_t length = std::stoul(data.substr(length_at + 16));
    while (data.size() < head_end + 4 + length) {
      char chunk[4096];
      const size_t n = socket.read_some(asio::buffer(chunk), error);
      if (error) break;
      data.append(chunk, n);
    }
    return data;
  }

  config::CspPolicy policy_ = {{"default-src", {"'self'"}}};
  testing::TestBundle bundle_;
  std::unique_ptr<UiServer> server_;
  unsigned short port_ = 0;
};

// All three paths get index.html: the query is ignored and an unknown path falls back to the page.
TEST_F(UiServerTest, AnswersPagesWithPolicyAndNoCache) {
  httplib::Client client("127.0.0.1", port_);
  for (const std::string path : {"/", "/?tab=1&x=%20", "/nothing/here"}) {
    const auto reply = client.Get(path);
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "<script>x()</script>index");
    EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html");
    EXPECT_EQ(reply->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(reply->get_header_value("Content-Security-Policy"),
              "default-src 'self'; script-src 'sha256-g' 'sha256-i'");
  }
  // A POST to a data file is still served and its body is ignored; JSON answers carry no
  // Content-Security-Policy.
  const auto json = client.Post("/data/music/a.json", "ignored body", "text/plain");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->get_header_value("Content-Type"), "application/json");
  EXPECT_FALSE(json->has_header("Content-Security-Policy"));

  // "/desktop-auth" is served from desktop-auth.html. The nonce placeholder in the page is
  // replaced, and the same nonce must appear in the policy's style-src.
  const auto auth = client.Get("/desktop-auth");
  ASSERT_TRUE(auth);
  const auto policy = auth->get_header_value("Content-Security-Policy");
  // 7 is the length of the text `nonce="`, so this points at the first character of the nonce.
  const auto nonce_at = auth->body.find("nonce=\"") + 7;
  const auto nonce = auth->body.substr(nonce_at, auth->body.find('"', nonce_at) - nonce_at);
  EXPECT_NE(policy.find("style-src 'nonce-" + nonce + "'"), std::string::npos) << policy;
}

// Four raw connections stay open together, which checks that the server does not serve one
// connection at a time.
TEST_F(UiServerTest, ServesInterleavedRequestsOnSeveralKeepAliveConnections) {
  asio::io_context io;
  std::vector<tcp::socket> sockets;
  for (int i = 0; i < 4; ++i) {
    sockets.emplace_back(io).connect({asio::ip::make_address("127.0.0.1"), port_});
  }
  // The first connections stay open and idle while later ones are answered.
  for (int round = 0; round < 2; ++round) {
    // Answering in reverse connect order leaves the earliest connections idle while later ones are
    // served. The second round shows that each connection still works after an answer.
    for (auto it = sockets.rbegin(); it != sockets.rend(); ++it) {
      const auto answer = exchange(*it, "GET /data/music/a.json HTTP/1.1\r\nHost: x\r\n\r\n");
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
      EXPECT_TRUE(answer.ends_with("[1]")) << answer;
    }
  }
}

// The server echoes "Connection: close" and then shuts the socket, so a one-byte read finds end of
// file rather than waiting.
TEST_F(UiServerTest, ClosesTheConnectionAfterConnectionClose) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port_});
  const auto answer = exchange(socket, "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  char byte;
  asio::error_code error;
  socket.read_some(asio::buffer(&byte, 1), error);
  EXPECT_EQ(error, asio::error::eof);
}

// Only plain decimal digits are accepted, including 0. Signs, hex, spaces, trailing letters, an
// empty value and a value too large for 64 bits are all refused with 400.
TEST_F(UiServerTest, ContentLengthMustBePlainDigits) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Content-Length: 3\r\n\r\nabc", "HTTP/1.1 200 OK\r\n"},
      {"Content-Length: 0\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
      {"Content-Length: abc\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"Content-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"Content-Length: +5\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"Content-Length: 0x10\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"Content-Length: 1 2\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"Content-Length: 5a\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"Content-Length:\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"Content-Length: 99999999999999999999999\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
  };
  // Each case uses a new connection, because a 400 may close the socket and must not affect the
  // next case.
  for (const auto& [headers, status_line] : cases) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port_});
    const auto answer = exchange(socket, "POST /data/music/a.json HTTP/1.1\r\n" + headers);
    EXPECT_TRUE(answer.starts_with(status_line)) << headers << " -> " << answer;
  }
}

// A 200 ms write time-out against a 32 MiB body, so the server must block on a reader that never
// reads.
TEST(UiServerWrites, AClientThatStopsReadingIsDroppedAfterTheWriteTimeOut) {
  const std::string body(32 * 1024 * 1024, 'x');  // far more than the socket buffers hold
  auto server = UiServer::start(
      {.host = "127.0.0.1", .port = "0", .write_timeout = std::chrono::milliseconds(200)},
      [&body](const HttpRequest& request) {
        // A small answer for the others, whom a loaded machine might keep from reading a large
        // one within the short time-out.
        if (request.target == "/small") return std::optional(HttpResponse{200, {}, "small", {}});
        return std::optional(HttpResponse{200, {}, body, {}});
      });
  const auto port = server->wait_until_bound();
  ASSERT_TRUE(port);
  asio::io_context io;
  tcp::socket stalled(io);
  // A small, fixed receive buffer: with the kernel's autotuning the loopback buffers may grow
  // to hold the whole body, and the server would never have to wait for this reader.
  stalled.open(tcp::v4());
  // Set after open and before connect, so the size applies to the connection from its start.
  stalled.set_option(asio::socket_base::receive_buffer_size(64 * 1024));
  stalled.connect({asio::ip::make_address("127.0.0.1"), *port});
  asio::write(stalled, asio::buffer(std::string("GET / HTTP/1.1\r\n\r\n")));
  // Well past the write time-out, also on a machine so loaded that the server takes a while to
  // fill the socket buffers before it has to wait.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  // Reading now finds the connection closed part-way through the body.
  size_t received = 0;
  asio::error_code error;
  // The cap on rounds only keeps the loop bounded; in practice the loop ends on the first read
  // error.
  for (int round = 0; round < 100000 && !error; ++round) {
    char chunk[65536];
    received += stalled.read_some(asio::buffer(chunk), error);
  }
  // Either a clean close or a reset is accepted, since data may still sit unread when the server
  // drops the socket.
  EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset) << error;
  // Fewer bytes than the body prove the server gave up part-way instead of finishing the write.
  EXPECT_LT(received, body.size());

  // Others are served meanwhile and after.
  httplib::Client client("127.0.0.1", *port);
  const auto reply = client.Get("/small");
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(reply->body, "small");
}

// The limit is 4 MiB (4194304 bytes). The handler answers "<size>:<first three bytes>", and a
// request without a body counts as size 0.
TEST(UiServerBodies, KeepsBodiesUpToTheLimitAndRefusesLargerOnes) {
  auto server =
      UiServer::start({.host = "127.0.0.1", .port = "0", .max_body_bytes = 4 * 1024 * 1024},
                      [](const HttpRequest& request) {
                        const std::string body = request.body ? *request.body : "";
                        return std::optional(HttpResponse{
                            200, {}, std::to_string(body.size()) + ":" + body.substr(0, 3), {}});
                      });
  const auto port = server->wait_until_bound();
  ASSERT_TRUE(port);
  httplib::Client client("127.0.0.1", *port);
  client.set_keep_alive(true);
  // Larger than one read: the body arrives whole, and the connection serves the next request.
  std::string large(3 * 1024 * 1024 + 5, 'b');
  large.replace(0, 3, "abc");
  const auto kept = client.Put("/held", large, "audio/mpeg");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->body, std::to_string(large.size()) + ":abc");
  const auto next = client.Get("/next");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "0:");

  // A larger one is refused from its head, before any of it is read.
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), *port});
  asio::write(socket,
              asio::buffer(std::string("PUT /held HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n")));
  std::string answer;
  asio::error_code error;
  // Reads until the server closes the socket; the 1000-round cap only keeps the loop bounded.
  for (int round = 0; round < 1000 && !error; ++round) {
    char chunk[4096];
    answer.append(chunk, socket.read_some(asio::buffer(chunk), error));
  }
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;
}

// Running out of descriptors or memory pauses accepting for 100 ms. Any other accept error gives
// 0, so accepting resumes at once.
TEST(UiServerAccept, PausesOnlyWhenDescriptorsOrMemoryRunOut) {
  const std::vector<std::pair<int, int>> cases = {
      {EMFILE, 100},     {ENFILE, 100}, {ENOBUFS, 100}, {ENOMEM, 100},
      {ECONNABORTED, 0}, {EPROTO, 0},   {EPERM, 0},
  };
  for (const auto& [error, milliseconds] : cases) {
    EXPECT_EQ(accept_pause(std::error_code(error, std::system_category())).count(), milliseconds)
        << std::error_code(error, std::system_category()).message();
  }
}

TEST(UiServerStart, ReportsAPortThatIsTakenAndDropsUnknownPaths) {
  asio::io_context io;
  // Holding this acceptor keeps its port taken while the server tries to bind it.
  tcp::acceptor taken(io, {asio::ip::make_address("127.0.0.1"), 0});
  const auto port = std::to_string(taken.local_endpoint().port());
  auto refused = UiServer::start({.host = "127.0.0.1", .port = port},
                                 [](const HttpRequest&) { return std::optional<HttpResponse>(); });
  // Without bind_retry, a taken port makes wait_until_bound report failure.
  EXPECT_FALSE(refused->wait_until_bound());

  // A handler that finds nothing closes the connection without an answer.
  auto server = UiServer::start({.host = "127.0.0.1", .port = "0"},
                                [](const HttpRequest&) { return std::optional<HttpResponse>(); });
  httplib::Client client("127.0.0.1", *server->wait_until_bound());
  // With no answer, the client sees the connection closed and Get returns an error.
  EXPECT_FALSE(client.Get("/"));
}

TEST(UiServerStart, RetriesAPortThatIsFreedSoonAfter) {
  asio::io_context io;
  auto taken =
      std::make_unique<tcp::acceptor>(io, tcp::endpoint{asio::ip::make_address("127.0.0.1"), 0});
  const auto port = taken->local_endpoint().port();
  // With bind_retry set, the server keeps trying for up to 5 s; the port is freed after 300 ms.
  auto server = UiServer::start(
      {.host = "127.0.0.1", .port = std::to_string(port), .bind_retry = std::chrono::seconds(5)},
      [](const HttpRequest&) { return std::optional<HttpResponse>(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  taken.reset();  // the old program ends
  const auto bound = server->wait_until_bound();
  ASSERT_TRUE(bound) << bound.error();
  EXPECT_EQ(*bound, port);
}

// The path drops the query, header lookup ignores case, and values lose surrounding spaces. A line
// without an HTTP/ version is refused.
TEST(HttpMessage, ParsesRequestHeads) {
  const auto request =
      parse_request_head("GET /a?b=c HTTP/1.1\r\nHost: x\r\nRange:  bytes=0-1 \r\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->path(), "/a");
  EXPECT_EQ(request->header("range"), "bytes=0-1");
  EXPECT_FALSE(parse_request_head("garbage"));
  EXPECT_FALSE(parse_request_head("GET / FTP/1\r\n"));
}

}  // namespace
}  // namespace kavun::server
