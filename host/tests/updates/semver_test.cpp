/*
 * Tests SemVer::parse and the ordering of versions. Pairs of versions, each lower one first, are
 * each checked with both < and >. Then equality is checked while ignoring build metadata and a
 * leading v, and finally a list of malformed texts must be refused.
 */
#include "updates/semver.hpp"

#include <cctype>
#include <ostream>

#include <gtest/gtest.h>

namespace kavun::updates {
namespace {

struct OrderCase {
  const char* lower;
  const char* higher;
};

// This lets gtest print a pair as readable text in failure messages.
void PrintTo(const OrderCase& order, std::ostream* out) {
  *out << order.lower << " below " << order.higher;
}

// "1.0.4-beta.1" and "1.0.4" become "1_0_4_beta_1_below_1_0_4".
std::string case_name(const ::testing::TestParamInfo<OrderCase>& info) {
  std::string name = std::string(info.param.lower) + "_below_" + info.param.higher;
  for (char& c : name) {
    // gtest accepts only letters, digits and underscores in parameter names, so every other
    // character becomes an underscore.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class SemVerOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SemVerOrder, RanksTheFirstBelowTheSecond) {
  const auto lower = SemVer::parse(GetParam().lower);
  const auto higher = SemVer::parse(GetParam().higher);
  ASSERT_TRUE(lower) << lower.error();
  ASSERT_TRUE(higher) << higher.error();
  EXPECT_LT(*lower, *higher);
  // Both operators are checked, so a comparison that is only half right is still caught.
  EXPECT_GT(*higher, *lower);
}

// The cases cover: numeric rather than lexical comparison (9 below 10, 2 below 11), a prerelease
// below its release, a shorter identifier list below a longer one, numbers below words, and "1a"
// counted as a word.
INSTANTIATE_TEST_SUITE_P(Precedence, SemVerOrder,
                         ::testing::Values(OrderCase{"1.0.3", "1.0.4"}, OrderCase{"1.0.3", "1.1.0"},
                                           OrderCase{"1.9.9", "2.0.0"},
                                           OrderCase{"1.0.9", "1.0.10"},
                                           OrderCase{"1.0.4-beta.1", "1.0.4"},
                                           OrderCase{"1.0.3", "1.0.4-alpha"},
                                           OrderCase{"1.0.4-alpha", "1.0.4-alpha.1"},
                                           OrderCase{"1.0.4-alpha.1", "1.0.4-alpha.beta"},
                                           OrderCase{"1.0.4-beta.2", "1.0.4-beta.11"},
                                           OrderCase{"1.0.4-rc.1", "1.0.4-rc.1a"}),
                         case_name);

TEST(SemVer, IgnoresBuildMetadataAndALeadingV) {
  EXPECT_EQ(*SemVer::parse("1.0.3+build.40"), *SemVer::parse("1.0.3"));
  EXPECT_EQ(*SemVer::parse("v1.0.3"), *SemVer::parse("1.0.3"));
  // Comparison ignores the build part, but to_string still keeps it.
  EXPECT_EQ(SemVer::parse("1.0.4-rc.1+x")->to_string(), "1.0.4-rc.1+x");
}

TEST(SemVer, RefusesMalformedVersions) {
  // Refused are: too few or too many parts, leading zeros, an empty prerelease or identifier, an
  // empty build part, a leading minus, and a component too large to hold.
  for (const char* text : {"", "1", "1.0", "1.0.3.4", "01.0.3", "1.0.x", "1.0.3-", "1.0.3-01",
                           "1.0.3-a..b", "1.0.3+", "1..3", "-1.0.3", "1.0.99999999999999999999"}) {
    EXPECT_FALSE(SemVer::parse(text)) << text;
  }
}

}  // namespace
}  // namespace kavun::updates
