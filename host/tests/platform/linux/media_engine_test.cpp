#include "platform/linux/media_engine.hpp"

#include <gtest/gtest.h>

namespace kavun::platform::linux_shell {
namespace {

TEST(MediaEngineSettings, OurRanksComeFirstAndTheUsersOwnFollowThem) {
  const std::string ours(kMediaFeatureRanks);
  EXPECT_EQ(feature_ranks_with(std::nullopt), ours);
  EXPECT_EQ(feature_ranks_with(""), ours);
  EXPECT_EQ(feature_ranks_with("jackaudiosink:NONE"), ours + ",jackaudiosink:NONE");
  // A user who wants the end-of-file typefinders back names them again, later, and wins.
  EXPECT_EQ(feature_ranks_with("application/x-id3v1:PRIMARY"),
            ours + ",application/x-id3v1:PRIMARY");
}

}  // namespace
}  // namespace kavun::platform::linux_shell
