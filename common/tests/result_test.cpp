/*
 * Tests Result and Status with KAVUN_TRY, which yields the value of a successful result and
 * otherwise returns its error from the enclosing function at once.
 */
#include "common/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kavun {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail(std::string("not a digit: ") + c);
  return c - '0';
}

// Two digits as a number; stops at the first that fails.
Result<int> parse_pair(const char* text, int& steps) {
  const int tens = KAVUN_TRY(parse_digit(text[0]));
  // steps counts the digits parsed, so the test can see where KAVUN_TRY stopped: 0 for "x2", 1 for
  // "4y".
  ++steps;
  const int ones = KAVUN_TRY(parse_digit(text[1]));
  ++steps;
  return tens * 10 + ones;
}

Status<> check_positive(int value) {
  if (value <= 0) return fail("not positive");
  return Done{};
}

Result<std::unique_ptr<int>> boxed(int value) {
  // On a Status, KAVUN_TRY only checks for an error; there is no value to take.
  KAVUN_TRY(check_positive(value));
  return std::make_unique<int>(value);
}

Result<int> unbox(int value) {
  auto box = KAVUN_TRY(boxed(value));  // moves a value that cannot be copied
  return *box;
}

TEST(Try, GivesTheValueOrReturnsTheFirstError) {
  int steps = 0;
  EXPECT_EQ(*parse_pair("42", steps), 42);
  EXPECT_EQ(steps, 2);

  steps = 0;
  const auto first = parse_pair("x2", steps);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "not a digit: x");
  EXPECT_EQ(steps, 0);

  steps = 0;
  const auto second = parse_pair("4y", steps);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "not a digit: y");
  EXPECT_EQ(steps, 1);
}

TEST(Try, WorksWithStatusAndMoveOnlyValues) {
  EXPECT_EQ(*unbox(7), 7);
  const auto refused = unbox(0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "not positive");
}

}  // namespace
}  // namespace kavun
