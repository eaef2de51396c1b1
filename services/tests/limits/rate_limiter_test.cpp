// The per-address counter behind the play report limit.
#include <gtest/gtest.h>

#include "core/rate_limiter.hpp"

namespace kavun::services {
namespace {

using std::chrono::seconds;

// With a limit of 2, the third take of "a" fails, while "b" is counted apart. At 59 s "a" is still
// refused; at start + 60 s a new window lets it through.
TEST(RateLimiterTest, CountsPerKeyInOneMinuteWindows) {
  RateLimiter limiter(2);
  const auto start = RateLimiter::Clock::now();
  EXPECT_TRUE(limiter.take("a", start));
  EXPECT_TRUE(limiter.take("a", start + seconds(1)));
  EXPECT_FALSE(limiter.take("a", start + seconds(2)));
  EXPECT_TRUE(limiter.take("b", start + seconds(2)));
  EXPECT_FALSE(limiter.take("a", start + seconds(59)));
  EXPECT_TRUE(limiter.take("a", start + seconds(60)));
}

// A limit of 0 disables counting: all 1000 takes pass.
TEST(RateLimiterTest, ZeroTakesEverything) {
  RateLimiter limiter(0);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.take("a"));
}

// The second argument caps the table at 2 keys. The new key "c" is refused while "a", already
// held, keeps counting; 61 s later a new window admits "c".
TEST(RateLimiterTest, AFullTableRefusesNewKeysUntilTheNextWindow) {
  RateLimiter limiter(5, 2);
  const auto start = RateLimiter::Clock::now();
  EXPECT_TRUE(limiter.take("a", start));
  EXPECT_TRUE(limiter.take("b", start));
  EXPECT_FALSE(limiter.take("c", start));
  EXPECT_TRUE(limiter.take("a", start));
  EXPECT_TRUE(limiter.take("c", start + seconds(61)));
}

}  // namespace
}  // namespace kavun::services
