#include "badge.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "badge_font.h"
#include "badge_glyph.h"

namespace velvaro {
namespace {

constexpr float kCentreOffset = 47.5f;
constexpr float kDiscRadius = 45.12f;
constexpr float kEdgeTerm = 0.5f;
constexpr std::uint8_t kDiscRgb[3] = {229, 72, 77};
constexpr float kNominalTextSize = 88.32f;
constexpr float kWidthLimit = 91.2f;
// Written out rather than computed: the single-precision product of the two above is one ulp lower.
constexpr float kShrinkNumerator = 8054.784f;
constexpr float kSmallestTextSize = 40.32f;
constexpr float kCentring = 0.5f;
constexpr float kSideF = static_cast<float>(kBadgeSize);
constexpr std::int32_t kSide = static_cast<std::int32_t>(kBadgeSize);

// Lays out and draws the badge text, which is always ASCII (digits and "+").
void draw_text(platform::Image& image, const BadgeFont& font, const std::string& text) {
  const float size = badge_text_size(font, text);
  const float w = measure_text_width(font, text, size);
  const float ascender = static_cast<float>(font.ascender());
  const float descender = static_cast<float>(font.descender());
  const float k = size / (ascender - descender);
  if (!std::isfinite(k) || !(k > 0.0f)) return;  // a face without a usable vertical band draws nothing

  float px = (kSideF - w) * kCentring;
  const float py = ascender * k + (kSideF - size) * kCentring;
  for (const char ch : text) {
    const std::uint32_t glyph = font.glyph_index(static_cast<unsigned char>(ch));
    const std::uint16_t advance = font.advance(glyph);
    if (auto cells = font.rasterise(glyph, k, px, py, kSide, kSide)) {
      for (std::uint32_t row = cells->r0; row < cells->r1; ++row) {
        for (std::uint32_t column = cells->c0; column < cells->c1; ++column) {
          // An empty cell cannot paint; only the others go through the step.
          const float coverage = cells->at(column, row);
          if (coverage != 0.0f) paint_badge_glyph(image, cells->left, cells->top, column, row, coverage);
        }
      }
    }
    px += k * static_cast<float>(advance);
  }
}

}  // namespace

std::string badge_text(std::int64_t count) { return count >= 10 ? std::string("9+") : std::to_string(count); }

float badge_text_size(const BadgeFont& font, std::string_view text) {
  const float w0 = measure_text_width(font, text, kNominalTextSize);
  if (w0 > kWidthLimit) return std::max(kShrinkNumerator / w0, kSmallestTextSize);
  return kNominalTextSize;
}

platform::Image render_badge_disc() {
  constexpr std::uint32_t n = kBadgeSize;
  platform::Image image{n, n, std::vector<std::uint8_t>(std::size_t{n} * n * 4)};
  // The disc is symmetric about both centre lines (x - 47.5 and (95 - x) - 47.5 are exact negatives),
  // so each alpha is computed once for a quarter and stored at its four mirror pixels.
  auto store = [&](std::uint32_t x, std::uint32_t y, std::uint8_t alpha) {
    std::uint8_t* p = image.rgba.data() + (std::size_t{y} * n + x) * 4;
    p[0] = kDiscRgb[0];
    p[1] = kDiscRgb[1];
    p[2] = kDiscRgb[2];
    p[3] = alpha;
  };
  for (std::uint32_t y = 0; y < n / 2; ++y) {
    const float dy = static_cast<float>(y) - kCentreOffset;
    for (std::uint32_t x = 0; x < n / 2; ++x) {
      const float dx = static_cast<float>(x) - kCentreOffset;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(std::clamp((kDiscRadius - d) + kEdgeTerm, 0.0f, 1.0f) * 255.0f, 0.0f, 255.0f);
      const auto alpha = static_cast<std::uint8_t>(a);
      store(x, y, alpha);
      store(n - 1 - x, y, alpha);
      store(x, n - 1 - y, alpha);
      store(n - 1 - x, n - 1 - y, alpha);
    }
  }
  return image;
}

platform::Image render_badge_with(const BadgeFont* font, std::int64_t count) {
  platform::Image image = render_badge_disc();
  if (font != nullptr) draw_text(image, *font, badge_text(count));
  return image;
}

platform::Image render_badge(std::int64_t count) {
  const auto& font = BADGE_FONT.get();
  return render_badge_with(font ? &*font : nullptr, count);
}

}  // namespace velvaro
