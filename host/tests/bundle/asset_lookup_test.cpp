/*
 * Tests how the embedded bundle serves a request: resolve_key turns a request path into a bundle
 * key, falling back to /index.html, and lookup_asset returns the bytes, a content type and, for
 * HTML, a CSP text. That policy joins the configured directives with the bundle's global hashes,
 * the page's own hashes and a fresh nonce per style placeholder, which apply_page_policy builds.
 * The helpers it relies on, the CSP SHA-256 source, the inline-script scan and content-type
 * detection, are tested on their own.
 */
#include "bundle/asset_lookup.hpp"

#include <gtest/gtest.h>

#include "bundle/content_type.hpp"
#include "bundle/csp_hash.hpp"
#include "bundle/html_scripts.hpp"
#include "config/app_config.hpp"
#include "tests/support/test_bundle.hpp"

namespace kavun::bundle {
namespace {

using testing::TestBundle;

// One inline script, whose hash the bundle lists for this page.
const std::string kIndex = "<!doctype html><script>boot()</script><div id=root></div>";
// Two style tags share one placeholder, so the test can check that each gets its own nonce.
const std::string kAuth =
    "<style nonce=\"__KAVUN_STYLE_NONCE__\">p{}</style><style "
    "nonce=\"__KAVUN_STYLE_NONCE__\">a{}</style>";

// Arguments are the files, the global script hashes, and hashes keyed by page path, here only for
// /index.html.
TestBundle make_bundle() {
  return TestBundle({{"/index.html", kIndex},
                     {"/desktop-auth.html", kAuth},
                     {"/privacy.html", "<p>privacy</p>"},
                     {"/assets/app.js", "console.log(1)"},
                     {"/data/music/background-music.json", "[]"},
                     {"/docs/index.html", "<p>docs</p>"},
                     {"/icon Kavun-Music.png", std::string("\x89PNG\r\n\x1A\n", 8) + "rest"}},
                    {"'sha256-global1'", "'sha256-global2'"},
                    {{"/index.html", {"'sha256-inline'"}}});
}

// The static counter gives n1, n2 and so on across the whole test binary, so no two calls return
// the same nonce.
std::string counter_nonce() {
  static int next = 0;
  return "n" + std::to_string(++next);
}

// Examples: "/privacy/" drops the slash and adds .html, "/docs" finds its index.html, "%20"
// decodes to a space, and "/%FF%FE" decodes to bytes no key matches, so it falls back to the
// index.
TEST(AssetLookup, ResolvesPathsInOrderWithFallbackToIndex) {
  const auto bundle = make_bundle();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/desktop-auth", "/desktop-auth.html"},
      {"/privacy/", "/privacy.html"},
      {"/docs", "/docs/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/icon%20Kavun-Music.png", "/icon Kavun-Music.png"},
      {"/no/such/page", "/index.html"},
      {"/%FF%FE", "/index.html"},
  };
  for (const auto& [path, key] : cases) {
    EXPECT_EQ(resolve_key(bundle.get(), path), key) << path;
  }
}

// With the fallback page absent too, the lookup has no key to give.
TEST(AssetLookup, NothingWhenEvenTheIndexIsMissing) {
  const TestBundle bundle({{"/a.js", "x"}}, {});
  EXPECT_EQ(resolve_key(bundle.get(), "/b"), std::nullopt);
}

TEST(AssetLookup, HtmlPagesCarryGlobalAndPageHashes) {
  const auto bundle = make_bundle();
  const auto policy = config::make_app_config().csp;
  const auto asset = lookup_asset(bundle.get(), policy, "/", counter_nonce);
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->bytes, kIndex);
  EXPECT_EQ(asset->content_type, "text/html");
  ASSERT_TRUE(asset->policy);
  // The expected text shows the global hashes, then the page's hash, appended after the configured
  // script sources.
  EXPECT_NE(
      asset->policy->find("'unsafe-eval' https://www.youtube.com https://www.youtube-nocookie.com "
                          "https://s.ytimg.com 'sha256-global1' 'sha256-global2' 'sha256-inline';"),
      std::string::npos)
      << *asset->policy;
}

TEST(AssetLookup, EachStylePlaceholderGetsItsOwnNonceInStyleSrc) {
  const auto bundle = make_bundle();
  const auto asset = lookup_asset(bundle.get(), config::make_app_config().csp, "/desktop-auth",
                                  [] { return counter_nonce(); });
  ASSERT_TRUE(asset && asset->policy);
  EXPECT_EQ(asset->bytes.find("__KAVUN_STYLE_NONCE__"), std::string::npos);
  // Two different nonces, both in the page and in style-src.
  const auto first = asset->bytes.substr(asset->bytes.find("nonce=\"") + 7);
  const auto nonce1 = first.substr(0, first.find('"'));
  const auto second = first.substr(first.find("nonce=\"") + 7);
  const auto nonce2 = second.substr(0, second.find('"'));
  EXPECT_NE(nonce1, nonce2);
  EXPECT_NE(asset->policy->find("style-src 'self' 'unsafe-inline' 'nonce-" + nonce1 + "' 'nonce-" +
                                nonce2 + "'"),
            std::string::npos)
      << *asset->policy;
  // Global script hashes still apply to every page.
  EXPECT_NE(asset->policy->find("'sha256-global2'"), std::string::npos);
}

TEST(AssetLookup, NonHtmlFilesHaveNoPolicyAndTheirOwnType) {
  const auto bundle = make_bundle();
  const auto policy = config::make_app_config().csp;
  const auto json =
      lookup_asset(bundle.get(), policy, "/data/music/background-music.json", counter_nonce);
  ASSERT_TRUE(json);
  EXPECT_EQ(json->content_type, "application/json");
  EXPECT_FALSE(json->policy);
  const auto icon = lookup_asset(bundle.get(), policy, "/icon%20Kavun-Music.png", counter_nonce);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->content_type, "image/png");
}

// An entry that does not decompress gives no asset, the same as a missing path.
TEST(AssetLookup, CorruptCompressedEntryCountsAsNotFound) {
  static const unsigned char garbage[] = {1, 2, 3, 4, 5};
  const BundleEntry entries[] = {{"/index.html", garbage}};
  const EmbeddedBundle bundle{entries, {}, {}};
  EXPECT_FALSE(lookup_asset(bundle, {}, "/", counter_nonce));
}

TEST(PagePolicy, CreatesMissingDirectivesAndLeavesPolicyAloneWithoutAdditions) {
  const config::CspPolicy policy = {{"default-src", {"'self'"}}};
  // With no hashes and no nonce placeholder the policy text comes back as configured.
  const auto untouched = apply_page_policy(policy, "<p>", {}, {}, counter_nonce);
  EXPECT_EQ(untouched.policy, "default-src 'self'");
  // script-src and style-src are absent from the policy, so both are created, the nonce before the
  // hash.
  const auto extended =
      apply_page_policy(policy, "<script nonce=\"__KAVUN_SCRIPT_NONCE__\"></script>",
                        {"'sha256-a'"}, {"'sha256-s'"}, [] { return std::string("N"); });
  EXPECT_EQ(extended.policy,
            "default-src 'self'; script-src 'nonce-N' 'sha256-a'; style-src 'sha256-s'");
  EXPECT_EQ(extended.html, "<script nonce=\"N\"></script>");
}

TEST(PagePolicy, ConfiguredPolicyHasEightDirectives) {
  const auto text = config::serialize_csp(config::make_app_config().csp);
  // Seven separators mean eight directives.
  EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 7);
  EXPECT_TRUE(text.starts_with("default-src 'self' "));
}

TEST(CspHash, MatchesTheKnownDigest) {
  // SHA-256 of "alert('Hello, world.');", as browsers report it.
  EXPECT_EQ(csp_sha256_source("alert('Hello, world.');"),
            "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='");
  // 53 characters are 8 for 'sha256-, 44 of base64 for the 32-byte digest and the closing quote.
  EXPECT_EQ(csp_sha256_source("x").size(), 53U);
}

TEST(HtmlScripts, FindsInlineScriptsOnlyAndMarksStyles) {
  const std::string html =
      "<!-- <script>commented()</script> --><SCRIPT type=module>a()</SCRIPT>"
      "<script src=\"/x.js\"></script><script data-src='y'>b(\"</scr\")</script>"
      "<scripts>no</scripts><style>p{}</style><style nonce=\"k\">q{}</style>";
  // Commented scripts, scripts with src, and the <scripts> tag are skipped; upper-case SCRIPT
  // counts, and "</scr" inside a string does not end the script.
  EXPECT_EQ(inline_script_texts(html), (std::vector<std::string>{"a()", "b(\"</scr\")"}));
  // Only the style tag without a nonce gets the placeholder; the existing nonce "k" is kept.
  EXPECT_EQ(add_style_nonce_placeholders("<style>p{}</style><style nonce=\"k\">q{}</style>", "PH"),
            "<style nonce=\"PH\">p{}</style><style nonce=\"k\">q{}</style>");
}

// A file's leading bytes decide before its extension: PNG bytes in a .txt file give image/png;
// extensions match regardless of case, and a dot in a directory name is not an extension.
TEST(ContentType, SignatureFirstThenExtension) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/a.css", "body{}", "text/css"},
      {"/a.html", "<p>", "text/html"},
      {"/a.js", "x", "text/javascript"},
      {"/a.MJS", "x", "text/javascript"},
      {"/a.json", "{}", "application/json"},
      {"/a.txt", "t", "text/plain"},
      {"/a.svg", "<svg/>", "image/svg+xml"},
      {"/favicon.ico", "\x01", "image/vnd.microsoft.icon"},
      {"/a.csv", "a,b", "text/csv"},
      {"/a.rtf", "{\\rtf", "application/rtf"},
      {"/a.bin", "zz", "application/octet-stream"},
      {"/noextension", "zz", "application/octet-stream"},
      {"/dir.v2/file", "zz", "application/octet-stream"},
      {"/looks.txt", std::string("\x89PNG\r\n\x1A\n", 8), "image/png"},
      {"/song.bin", "ID3\x03", "audio/mpeg"},
      {"/song.mp3", "\xFF\xFB", "audio/mpeg"},
  };
  for (const auto& [path, content, type] : cases) {
    EXPECT_EQ(content_type_for(path, content), type) << path;
  }
}

}  // namespace
}  // namespace kavun::bundle
