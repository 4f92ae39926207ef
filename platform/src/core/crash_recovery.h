// When a window whose web content process ended loads its start page again: at once after a
// first end, then with a growing pause while the process keeps ending soon after each reload, so
// that a page that crashes the process on every load cannot keep the CPU busy.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace platform::detail {

class CrashBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstPause{500};
  static constexpr std::chrono::milliseconds kLongestPause{30000};
  // A process that lived this long after its reload counts as recovered.
  static constexpr std::chrono::milliseconds kSettled{60000};

  // The pause before the next reload, for an end of the process at `now`.
  std::chrono::milliseconds next(Clock::time_point now) {
    if (!last_ || now - *last_ >= kSettled + pause_) {
      pause_ = std::chrono::milliseconds(0);
    } else {
      pause_ = pause_.count() == 0 ? kFirstPause : std::min(pause_ * 2, kLongestPause);
    }
    last_ = now;
    return pause_;
  }

 private:
  std::optional<Clock::time_point> last_;
  std::chrono::milliseconds pause_{0};
};

}  // namespace platform::detail
