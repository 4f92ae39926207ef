// When the web process keeps ending, the start page is loaded again after longer and longer pauses.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "crash_recovery.h"

TEST(CrashBackoff, ReloadsAtOnceThenPausesLongerWhileTheProcessKeepsEnding) {
  using std::chrono::milliseconds;
  platform::detail::CrashBackoff backoff;
  auto t = platform::detail::CrashBackoff::Clock::time_point{} + std::chrono::hours(1);
  EXPECT_EQ(backoff.next(t), milliseconds(0));
  std::vector<long> pauses;
  for (int i = 0; i < 9; ++i) {
    t += milliseconds(100 + (pauses.empty() ? 0 : pauses.back()));
    pauses.push_back(backoff.next(t).count());
  }
  EXPECT_EQ(pauses, (std::vector<long>{500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  // A process that then stays up for a while starts the count afresh.
  t += std::chrono::minutes(2);
  EXPECT_EQ(backoff.next(t), milliseconds(0));
}
