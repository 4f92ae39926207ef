#include "badge_glyph.h"

#include <algorithm>
#include <cmath>

namespace velvaro {
namespace {

constexpr float kCoverageThreshold = 0.4f;

std::uint8_t to_channel(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
}

}  // namespace

void paint_badge_glyph(platform::Image& image, std::int32_t left, std::int32_t top, std::uint32_t column,
                       std::uint32_t row, float coverage) {
  const std::int64_t x = std::int64_t{left} + column;
  const std::int64_t y = std::int64_t{top} + row;
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;

  // Hard edges: a cell either paints or it does not.
  const float sa = std::fabs(coverage) > kCoverageThreshold ? 1.0f : 0.0f;
  std::uint8_t* px = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
  const float da = static_cast<float>(px[3]) / 255.0f;
  const float oa = (1.0f - sa) * da + sa;
  if (!(oa > 0.0f)) return;
  for (int c = 0; c < 3; ++c) {
    px[c] = to_channel((static_cast<float>(px[c]) * da * (1.0f - sa) + 255.0f * sa) / oa);
  }
  px[3] = to_channel(oa * 255.0f);
}

}  // namespace velvaro
