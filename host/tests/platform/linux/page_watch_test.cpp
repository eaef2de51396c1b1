#include "platform/linux/page_watch.hpp"

#include <gtest/gtest.h>

namespace kavun::platform::linux_shell {
namespace {

using namespace std::chrono_literals;

TEST(PageWatchRules, APageHasStoppedAnsweringOnlyOnceItsQuestionIsOlderThanTheLimit) {
  struct Case {
    std::int64_t asked, now;
    bool stopped;
  };
  for (const Case& c : {Case{-1, 50'000, false},  // nothing asked
                        Case{1'000, 1'000, false}, Case{1'000, 10'999, false},
                        Case{1'000, 11'000, true}, Case{0, 60'000, true}}) {
    EXPECT_EQ(page_stopped_answering(c.asked, c.now, 10s), c.stopped)
        << "asked " << c.asked << ", now " << c.now;
  }
}

TEST(PageWatchRules, RestartsAreCountedWithinTheirWindowOnly) {
  RestartBudget budget(3, 2min);
  EXPECT_TRUE(budget.grant(0));
  EXPECT_TRUE(budget.grant(1'000));
  EXPECT_TRUE(budget.grant(2'000));
  // A page that keeps dying at once is not loaded a fourth time in the same two minutes...
  EXPECT_FALSE(budget.grant(3'000));
  EXPECT_FALSE(budget.grant(119'999));
  // ...and refusals do not use up the budget: once the first restart is two minutes old, one
  // more is granted.
  EXPECT_TRUE(budget.grant(120'000));
  EXPECT_FALSE(budget.grant(120'001));
  EXPECT_TRUE(budget.grant(500'000));
}

}  // namespace
}  // namespace kavun::platform::linux_shell
