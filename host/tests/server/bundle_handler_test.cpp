/*
 * Tests the UI server's bundle handler: a UiServer on a system-chosen loopback port serves a small
 * TestBundle under a CSP policy. Requests go through an httplib client, or through a raw asio
 * socket when the Brotli bytes must be seen as sent. The checks cover which representation is sent
 * for an Accept-Encoding value, entity tags and Cache-Control with If-None-Match revalidation, and
 * the headers and fresh nonces of HTML pages. It also covers `accepts_brotli` and
 * `none_match_hits` on their own.
 */
#include "server/bundle_handler.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <asio.hpp>
#include <set>

#include "bundle/brotli.hpp"
#include "server/content_coding.hpp"
#include "server/entity_tag.hpp"
#include "tests/support/test_bundle.hpp"

namespace kavun::server {
namespace {

// Larger than one piece the server writes at a time (256 KiB), and never the same twice, so a
// piece sent twice or out of place shows.
std::string numbered_script() {
  std::string text = "export const tracks = [";
  // Numbers are appended until the text passes 400 KiB, which is more than one 256 KiB piece.
  for (int i = 0; text.size() < 400 * 1024; ++i) text += std::to_string(i) + ",";
  return text + "];";
}
const std::string kScript = numbered_script();
const std::string kCatalogue = R"({"tracks":[{"id":"a"}]})";
// The eight-byte PNG signature is given with an explicit length, followed by text.
const std::string kIcon = std::string("\x89PNG\r\n\x1A\n", 8) + "pixels";

// The UI server with a small bundle on a loopback port the system chose.
class BundleHandlerTest : public ::testing::Test {
 protected:
  // The two lists after the files are the script hashes for every page and those for index.html
  // alone; both end up in the page's script-src. `policy_` is declared before `server_`, so it
  // exists when the handler is made.
  BundleHandlerTest()
      : bundle_({{"/index.html", "<script>x()</script>index"},
                 {"/desktop-auth.html", "<style nonce=\"__KAVUN_STYLE_NONCE__\"></style>auth"},
                 {"/assets/main-kojAja3b.js", kScript},
                 {"/data/music/a.json", kCatalogue},
                 {"/icon Kavun-Music.png", kIcon}},
                {"'sha256-g'"}, {{"/index.html", {"'sha256-i'"}}}),
        server_(UiServer::start({.host = "127.0.0.1", .port = "0"},
                                make_bundle_handler(bundle_.get(), policy_))),
        port_(*server_->wait_until_bound()),
        client_("127.0.0.1", port_) {}

  httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
    return client_.Get(path, headers);
  }

  // One request on its own connection, answered bytes as sent (the HTTP client library would
  // decode Brotli bodies itself): the head's lines and the body.
  struct RawAnswer {
    std::string head;
    std::string body;
    [[nodiscard]] bool has(std::string_view line) const {
      // A line must have CRLF on both sides, which is why `raw_get` keeps the CRLF ending the last
      // header.
      return head.find("\r\n" + std::string(line) + "\r\n") != std::string::npos;
    }
    [[nodiscard]] bool has_header(std::string_view name) const {
      return head.find("\r\n" + std::string(name) + ": ") != std::string::npos;
    }
  };

  RawAnswer raw_get(const std::string& path, const std::string& extra_headers) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port_});
    // Connection: close makes the server close the socket after the answer, so the read loop ends
    // on end-of-file.
    asio::write(socket,
                asio::buffer("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                             extra_headers + "\r\n"));
    std::string data;
    asio::error_code error;
    while (!error) {
      char chunk[16384];
      data.append(chunk, socket.read_some(asio::buffer(chunk), error));
    }
    const size_t end = data.find("\r\n\r\n");
    // end + 2 keeps the last header's CRLF in the head; the body starts after the blank line.
    return {data.substr(0, end + 2), data.substr(end + 4)};
  }

  static std::string decoded(const RawAnswer& answer) {
    // Without Content-Encoding the body is plain; otherwise it must be br, and "(corrupt)" makes a
    // failed decompression differ from any content.
    if (!answer.has_header("Content-Encoding")) return answer.body;
    EXPECT_TRUE(answer.has("Content-Encoding: br"));
    const auto* bytes = reinterpret_cast<const unsigned char*>(answer.body.data());
    return bundle::brotli_decompress({bytes, answer.body.size()}).value_or("(corrupt)");
  }

  config::CspPolicy policy_ = {{"default-src", {"'self'"}}};
  testing::TestBundle bundle_;
  std::unique_ptr<UiServer> server_;
  unsigned short port_;
  httplib::Client client_;
};

TEST_F(BundleHandlerTest, BrotliAndPlainAnswersCarryTheSameFile) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"/assets/main-kojAja3b.js", kScript},
      {"/data/music/a.json", kCatalogue},
      {"/icon%20Kavun-Music.png", kIcon}};
  // Accept-Encoding value (empty: no header) → whether the stored Brotli bytes are sent.
  const std::vector<std::pair<std::string, bool>> encodings = {
      {"", false},     {"gzip, deflate, br", true}, {"BR;q=0.5", true},   {"*", true},
      {"gzip", false}, {"br;q=0", false},           {"*, br;q=0", false}, {"identity", false},
  };
  for (const auto& [path, content] : files) {
    for (const auto& [accept, brotli] : encodings) {
      const std::string headers = accept.empty() ? "" : "Accept-Encoding: " + accept + "\r\n";
      // Twice: the first answer decompresses, the second comes from what was kept.
      for (int round = 0; round < 2; ++round) {
        const auto answer = raw_get(path, headers);
        EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 200 OK\r\n")) << answer.head;
        EXPECT_EQ(answer.has_header("Content-Encoding"), brotli) << path << " " << accept;
        EXPECT_TRUE(answer.has("Vary: Accept-Encoding")) << answer.head;
        // Content-Length has to equal the bytes actually sent, which is the compressed size when
        // Brotli is used.
        EXPECT_TRUE(answer.has("Content-Length: " + std::to_string(answer.body.size())));
        EXPECT_EQ(decoded(answer), content) << path << " " << accept;
      }
    }
  }
  // The type stays image/png when the Brotli bytes are sent.
  const auto icon = get("/icon%20Kavun-Music.png", {{"Accept-Encoding", "br"}});
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
}

TEST_F(BundleHandlerTest, HashedFilesAreKeptForAYearAndRevalidatedWithTheirTag) {
  const auto plain = get("/assets/main-kojAja3b.js");
  const auto brotli = get("/assets/main-kojAja3b.js", {{"Accept-Encoding", "br"}});
  ASSERT_TRUE(plain && brotli);
  // 31536000 seconds is 365 days.
  EXPECT_EQ(plain->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  const auto tag = plain->get_header_value("ETag");
  const auto brotli_tag = brotli->get_header_value("ETag");
  EXPECT_TRUE(tag.starts_with('"') && tag.ends_with('"') && tag.size() > 40) << tag;
  // The plain and Brotli answers carry different tags.
  EXPECT_NE(tag, brotli_tag);  // two representations, two tags

  // If-None-Match value → status, for the plain representation.
  const std::vector<std::pair<std::string, int>> cases = {
      {tag, 304}, {"W/" + tag, 304},  {"\"other\", " + tag, 304},
      {"*", 304}, {"\"other\"", 200}, {brotli_tag, 200},
      {"", 200},
  };
  for (const auto& [condition, status] : cases) {
    const auto reply = get("/assets/main-kojAja3b.js", {{"If-None-Match", condition}});
    ASSERT_TRUE(reply) << condition;
    EXPECT_EQ(reply->status, status) << condition;
    // A 304 still carries the tag of the representation, and the 200s do too.
    EXPECT_EQ(reply->get_header_value("ETag"), tag);
    if (status == 304) {
      EXPECT_TRUE(reply->body.empty());
      EXPECT_FALSE(reply->has_header("Content-Length"));
      EXPECT_EQ(reply->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    }
  }
  const auto revalidated =
      get("/assets/main-kojAja3b.js", {{"Accept-Encoding", "br"}, {"If-None-Match", brotli_tag}});
  ASSERT_TRUE(revalidated);
  EXPECT_EQ(revalidated->status, 304);

  // Files without a hash in their name are revalidated every time, with a tag all the same.
  const auto catalogue = get("/data/music/a.json");
  ASSERT_TRUE(catalogue);
  // Files without a hash in their name get no-cache.
  EXPECT_EQ(catalogue->get_header_value("Cache-Control"), "no-cache");
  const auto again =
      get("/data/music/a.json", {{"If-None-Match", catalogue->get_header_value("ETag")}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
}

TEST_F(BundleHandlerTest, PagesKeepTheirHeadersWhateverTheRequestAllows) {
  // Pages are always sent whole: even If-None-Match "*" gets a 200. They carry no
  // Content-Encoding, ETag or Vary, and their policy adds script-src with the shared hash and the
  // page's own hash.
  for (const httplib::Headers& headers :
       std::vector<httplib::Headers>{{}, {{"Accept-Encoding", "br"}}, {{"If-None-Match", "*"}}}) {
    const auto reply = get("/", headers);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "<script>x()</script>index");
    EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html");
    EXPECT_EQ(reply->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(reply->get_header_value("Content-Security-Policy"),
              "default-src 'self'; script-src 'sha256-g' 'sha256-i'");
    for (const char* absent : {"Content-Encoding", "ETag", "Vary"}) {
      EXPECT_FALSE(reply->has_header(absent)) << absent;
    }
  }
  // A page with a placeholder gets a fresh nonce on every answer, in its body and its policy.
  std::set<std::string> nonces;
  for (int i = 0; i < 3; ++i) {
    // "/desktop-auth" serves desktop-auth.html, whose nonce placeholder is filled in on every
    // answer.
    const auto auth = get("/desktop-auth");
    ASSERT_TRUE(auth);
    // Adding 7 skips `nonce="`; the nonce runs to the next quote.
    const auto at = auth->body.find("nonce=\"") + 7;
    const auto nonce = auth->body.substr(at, auth->body.find('"', at) - at);
    EXPECT_NE(auth->get_header_value("Content-Security-Policy").find("'nonce-" + nonce + "'"),
              std::string::npos);
    nonces.insert(nonce);
  }
  // Three answers, three different nonces.
  EXPECT_EQ(nonces.size(), 3U);
}

TEST(ContentCoding, AcceptsBrotliOnlyWhenTheClientSaysSo) {
  // Names and spaces are read in any case; a q of zero in any spelling, or one above 1 or
  // unparseable, refuses. "brotli" is not "br", and an explicit br entry wins over "*" in either
  // order.
  const std::vector<std::pair<std::optional<std::string_view>, bool>> cases = {
      {std::nullopt, false},       {"", false},           {"br", true},
      {"gzip, deflate, br", true}, {" Br ;q=1", true},    {"br;q=0.001", true},
      {"br;q=0", false},           {"br;q=0.000", false}, {"br;q=2", false},
      {"br;q=abc", false},         {"*", true},           {"*;q=0", false},
      {"*, br;q=0", false},        {"br;q=0, *", false},  {"gzip, identity", false},
      {"brotli", false},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(accepts_brotli(value), expected) << value.value_or("(none)");
  }
}

TEST(EntityTag, IfNoneMatchNamesTheTagOrAnything) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"\"a1\"", true}, {"W/\"a1\"", true}, {"\"b\", \"a1\"", true},
      {" * ", true},    {"\"a\"", false},   {"a1", false},
      {"", false},      {"\"a1\"x", false},
  };
  for (const auto& [value, expected] : cases) {
    // A tag matches whether it is weak or strong, alone or in a list; "*" with spaces matches too.
    // Unquoted or trailing text does not match.
    EXPECT_EQ(none_match_hits(value, "\"a1\""), expected) << value;
  }
}

}  // namespace
}  // namespace kavun::server
