/*
 * Exercises the reading of update manifests and the choice of a package for one platform.
 * parse_manifest takes a response body and answers either a manifest or an error text, and the
 * tests check that text word for word. pick_package then takes that manifest and the ordered list
 * of keys from platform_keys, and answers the first package found or an error naming every key
 * tried. A body can take one of two shapes: a map of packages by platform key, or a flat url and
 * signature shared by all platforms. is_rfc3339 and locate_bundle are tested here too.
 */
#include "updates/manifest.hpp"

#include <gtest/gtest.h>

#include "updates/platform.hpp"

namespace kavun::updates {
namespace {

// Index 0 is the platform whose only key is linux-x86_64, and index 1 is the one whose keys start
// with darwin, as the key test below asserts.
const Platform& linux_platform() { return platform_table()[0]; }
const Platform& mac_platform() { return platform_table()[1]; }

TEST(Manifest, ReadsThePlatformMapShape) {
  const auto manifest = parse_manifest(R"({
    "version": "1.0.4", "notes": "Faster start", "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {"linux-x86_64": {"url": "https://x/l.tar.gz", "signature": "c2ln"},
                  "darwin-x86_64": {"url": "https://x/d.tar.gz", "signature": "ZA=="}}})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version_text, "1.0.4");
  EXPECT_EQ(manifest->notes, "Faster start");
  EXPECT_EQ(manifest->pub_date, "2026-12-01T10:00:00Z");
  // Only the linux-x86_64 entry is picked here, so the darwin entry in the same map has no effect
  // on the result.
  const auto package = pick_package(*manifest, platform_keys(linux_platform()));
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(package->url, "https://x/l.tar.gz");
  EXPECT_EQ(package->signature, "c2ln");
}

TEST(Manifest, ReadsTheFlatShapeForAnyPlatform) {
  const auto manifest =
      parse_manifest(R"({"version": "1.0.4", "url": "https://x/p.tar.gz", "signature": "c2ln"})");
  ASSERT_TRUE(manifest) << manifest.error();
  // A body without a notes member leaves notes unset instead of holding an empty string.
  EXPECT_FALSE(manifest->notes);
  // In the flat shape no platform key is looked up, so every entry of the table gets the same
  // package.
  for (const auto& platform : platform_table()) {
    EXPECT_EQ(pick_package(*manifest, platform_keys(platform))->url, "https://x/p.tar.gz");
  }
}

TEST(Manifest, NamesTheMissingMemberOfTheFlatShape) {
  // When only one of the two flat members is present, the error names the one that is missing.
  EXPECT_EQ(parse_manifest(R"({"version": "1.0.4", "signature": "c2ln"})").error(),
            "the `url` field was not set on the updater response");
  EXPECT_EQ(parse_manifest(R"({"version": "1.0.4", "url": "https://x/p"})").error(),
            "the `signature` field was not set on the updater response");
}

TEST(Manifest, RefusesBodiesThatAreNotManifests) {
  // The bodies here are: not JSON, an array, no version, a numeric version, a version that is not
  // semver, numeric notes, platforms as an array, and a platform entry that is a string. All of
  // them fail with the same deserialize prefix.
  for (const char* body : {"not json", "[]", R"({"url": "u", "signature": "s"})",
                           R"({"version": 104, "url": "u", "signature": "s"})",
                           R"({"version": "one", "url": "u", "signature": "s"})",
                           R"({"version": "1.0.4", "notes": 3, "url": "u", "signature": "s"})",
                           R"({"version": "1.0.4", "platforms": []})",
                           R"({"version": "1.0.4", "platforms": {"linux-x86_64": "u"}})"}) {
    const auto manifest = parse_manifest(body);
    ASSERT_FALSE(manifest) << body;
    EXPECT_TRUE(manifest.error().starts_with("failed to deserialize update response: "))
        << manifest.error();
  }
}

TEST(Manifest, ChecksThePublicationTime) {
  // These are accepted: fractional seconds with an offset, a leap second on a leap day with a
  // lowercase t, and a space as the separator with a lowercase z.
  for (const char* good : {"2026-12-01T10:00:00Z", "2026-12-01T10:00:00.123+07:00",
                           "2024-02-29t23:59:60-05:30", "2026-12-01 10:00:00z"}) {
    EXPECT_TRUE(is_rfc3339(good)) << good;
  }
  // These are refused: a date alone, month 13, a leap day in a non-leap year, hour 24, no offset,
  // a dot with no digits, an offset without a colon, and free text.
  for (const char* bad :
       {"2026-12-01", "2026-13-01T10:00:00Z", "2025-02-29T10:00:00Z", "2026-12-01T24:00:00Z",
        "2026-12-01T10:00:00", "2026-12-01T10:00:00.Z", "2026-12-01T10:00:00+0700", "yesterday"}) {
    EXPECT_FALSE(is_rfc3339(bad)) << bad;
  }
  // pub_date is checked during parsing, so a bad time refuses the whole manifest with its own
  // error prefix.
  const auto manifest = parse_manifest(
      R"({"version": "1.0.4", "pub_date": "last week", "url": "u", "signature": "s"})");
  ASSERT_FALSE(manifest);
  EXPECT_TRUE(manifest.error().starts_with("invalid value for `pub_date`:")) << manifest.error();
}

TEST(Manifest, TriesTheKeyWithTheBundleKindFirst) {
  EXPECT_EQ(platform_keys(linux_platform()), std::vector<std::string>{"linux-x86_64"});
  // The mac platform tries the key with the bundle-kind suffix first and then the plain key. Linux
  // has only the plain key.
  EXPECT_EQ(platform_keys(mac_platform()),
            (std::vector<std::string>{"darwin-x86_64-app", "darwin-x86_64"}));
  const auto both = parse_manifest(R"({"version": "1.0.4", "platforms": {
      "darwin-x86_64": {"url": "plain", "signature": "s"},
      "darwin-x86_64-app": {"url": "with-kind", "signature": "s"}}})");
  // When both keys are present, the order of the key list decides which one wins, not the order of
  // the map.
  EXPECT_EQ(pick_package(*both, platform_keys(mac_platform()))->url, "with-kind");
  const auto plain = parse_manifest(
      R"({"version": "1.0.4", "platforms": {"darwin-x86_64": {"url": "plain", "signature": "s"}}})");
  EXPECT_EQ(pick_package(*plain, platform_keys(mac_platform()))->url, "plain");
}

TEST(Manifest, NamesTheMissingPlatform) {
  const auto manifest = parse_manifest(
      R"({"version": "1.0.4", "platforms": {"windows-x86_64": {"url": "u", "signature": "s"}}})");
  ASSERT_TRUE(manifest) << manifest.error();
  const auto for_linux = pick_package(*manifest, platform_keys(linux_platform()));
  ASSERT_FALSE(for_linux);
  // The error quotes each key it tried. For mac that is both keys, in order and separated by a
  // comma.
  EXPECT_TRUE(for_linux.error().starts_with("the platform `linux-x86_64`")) << for_linux.error();
  const auto for_mac = pick_package(*manifest, platform_keys(mac_platform()));
  ASSERT_FALSE(for_mac);
  EXPECT_TRUE(for_mac.error().starts_with("the platform ")) << for_mac.error();
  EXPECT_NE(for_mac.error().find("`darwin-x86_64-app`, `darwin-x86_64`"), std::string::npos);
}

TEST(Platform, FindsTheBundleAroundTheProgram) {
  // On Linux the bundle is the program's own folder. On mac it is the .app folder two levels above
  // Contents/MacOS.
  EXPECT_EQ(*locate_bundle(linux_platform(), "/opt/kavun-music/kavun-music"), "/opt/kavun-music");
  EXPECT_EQ(*locate_bundle(mac_platform(), "/Applications/Kavun Music.app/Contents/MacOS/kavun"),
            "/Applications/Kavun Music.app");
  // A mac program outside any .app folder has no bundle, and neither does a bare relative name
  // with no parent folder.
  EXPECT_FALSE(locate_bundle(mac_platform(), "/usr/local/bin/kavun"));
  EXPECT_FALSE(locate_bundle(linux_platform(), "kavun-music"));
}

}  // namespace
}  // namespace kavun::updates
