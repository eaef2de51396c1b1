/*
 * Checks has_content_hash: only keys directly under /assets/ whose name has a base, a dash and an
 * eight-character hash before the extension count.
 */
#include "bundle/hashed_name.hpp"

#include <gtest/gtest.h>

namespace kavun::bundle {
namespace {

TEST(HashedName, OnlyStaticFilesNamedWithTheirHash) {
  // The hash is the last eight characters before the extension: nine, five, or a dot inside them
  // fail, as does a name with no base.
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"/assets/main-kojAja3b.js", true},
      {"/assets/index.esm-DO2FiMTZ.js", true},
      {"/assets/PlayerScreen-CD_WI54W.css", true},
      {"/assets/a-b-Cd-efGh1.js", true},  // the hash itself may hold a dash
      {"/assets/main.js", false},
      {"/assets/main-short.js", false},
      {"/assets/main-kojAja3b9.js", false},
      {"/assets/-kojAja3b.js", false},
      {"/assets/main-koj.ja3b.js", false},
      {"/assets/sub/main-kojAja3b.js", false},
      {"/data/music/main-kojAja3b.json", false},
      {"/index.html", false},
      {"/assets/", false},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(has_content_hash(key), expected) << key;
}

}  // namespace
}  // namespace kavun::bundle
