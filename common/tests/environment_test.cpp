/*
 * Tests the two Environment lookups: process_environment reads real process variables and treats a
 * value that is not valid UTF-8 as unset, while fixed_environment answers only from the map it is
 * given.
 */
#include "common/environment.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace kavun {
namespace {

TEST(Environment, ProcessVariableThatIsNotUtf8CountsAsAbsent) {
  ::setenv("KAVUN_TEST_NOT_UTF8", "abc\xff", 1);
  ::setenv("KAVUN_TEST_EMPTY", "", 1);
  const auto environment = process_environment();
  EXPECT_EQ(environment("KAVUN_TEST_NOT_UTF8"), std::nullopt);
  // An empty value is still present, distinct from an unset variable.
  EXPECT_EQ(environment("KAVUN_TEST_EMPTY"), "");
  EXPECT_EQ(environment("KAVUN_TEST_NEVER_SET"), std::nullopt);
  ::unsetenv("KAVUN_TEST_NOT_UTF8");
  ::unsetenv("KAVUN_TEST_EMPTY");
}

TEST(Environment, FixedTableAnswersItsOwnVariablesOnly) {
  const auto environment = fixed_environment({{"A", "1"}, {"EMPTY", ""}});
  EXPECT_EQ(environment("A"), "1");
  EXPECT_EQ(environment("EMPTY"), "");
  EXPECT_EQ(environment("HOME"), std::nullopt);
}

}  // namespace
}  // namespace kavun
