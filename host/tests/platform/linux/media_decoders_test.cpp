/*
 * Checks `feature_ranks_with`, which puts "mpg123audiodec:SECONDARY" in front of an existing
 * comma-separated rank list. Unset or empty lists give just that entry, and a list that already
 * begins with exactly that entry is returned unchanged, so an inherited environment does not grow
 * it twice.
 */
#include "platform/linux/media_decoders.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavun::platform::linux_shell {
namespace {

TEST(MediaDecoders, TheProgramsRanksComeFirstOnceSoThoseAlreadySetWin) {
  const std::string ours = "mpg123audiodec:SECONDARY";
  struct Row {
    std::optional<std::string> existing;
    std::string expected;
  };
  for (const auto& row : std::vector<Row>{
           {std::nullopt, ours},
           {"", ours},
           {"jackaudiosink:NONE,openalsink:NONE", ours + ",jackaudiosink:NONE,openalsink:NONE"},
           {"mpg123audiodec:NONE", ours + ",mpg123audiodec:NONE"},
           // inherited by a program this one started: not added twice
           {ours, ours},
           {ours + ",jackaudiosink:NONE", ours + ",jackaudiosink:NONE"},
           {ours + "0", ours + "," + ours + "0"},
       }) {
    // The string_view points into `row`, which outlives the call.
    const auto existing =
        row.existing ? std::optional<std::string_view>(*row.existing) : std::nullopt;
    EXPECT_EQ(feature_ranks_with(existing), row.expected)
        << "existing: " << row.existing.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kavun::platform::linux_shell
