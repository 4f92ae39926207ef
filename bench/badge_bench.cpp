// render_badge after the first call: the median time per badge over the counts 1 to 12.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "badge.h"
#include "badge_font.h"

int main() {
  using Clock = std::chrono::steady_clock;
  // The first call loads the font; it is not part of the figure.
  const auto load_start = Clock::now();
  (void)velvaro::render_badge(1);
  const double load_us = std::chrono::duration<double, std::micro>(Clock::now() - load_start).count();
  const bool has_font = velvaro::BADGE_FONT.get().has_value();

  constexpr int kRounds = 200;
  std::vector<double> samples;
  samples.reserve(kRounds * 12);
  std::size_t checksum = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (std::int64_t count = 1; count <= 12; ++count) {
      const auto start = Clock::now();
      const auto image = velvaro::render_badge(count);
      samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      checksum += image.rgba[48 * 96 * 4 + 48 * 4];
    }
  }
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
  std::printf("badge font: %s (first call incl. load %.1f us)\n", has_font ? "found" : "none, disc only", load_us);
  std::printf("render_badge, counts 1-12, %zu samples: median %.1f us, p90 %.1f us, max %.1f us (target: median < 100 us)\n",
              samples.size(), at(0.5), at(0.9), samples.back());
  std::printf("checksum %zu\n", checksum);
  return 0;
}
