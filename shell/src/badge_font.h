// The font of the badge: a TrueType face read once per process and kept for its whole life.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace velvaro {

// A rasterised glyph: its pixel box's left and top, and the coverage of the box's cells that lie over
// the image (columns [c0, c1), rows [r0, r1) of the box; no other cell can paint).
struct GlyphCoverage {
  std::int32_t left = 0, top = 0;
  std::uint32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  std::vector<float> cells;  // row by row, left to right, (c1 - c0) per row

  float at(std::uint32_t column, std::uint32_t row) const { return cells[(row - r0) * (c1 - c0) + (column - c0)]; }
};

// A parsed face with the bytes it was parsed from. Queries are serialised: the reader's glyph slot
// is shared state.
class BadgeFont {
 public:
  // Parses `bytes` (face `face_index`); none when the reader refuses them.
  static std::optional<BadgeFont> parse(std::vector<std::uint8_t> bytes, long face_index = 0);

  std::int16_t ascender() const;
  std::int16_t descender() const;  // negative
  std::uint32_t glyph_index(char32_t character) const;  // 0 when the face has no glyph for it
  std::uint16_t advance(std::uint32_t glyph) const;     // font units; 0 when none

  // Rasterises the glyph's outline at scale k with the pen at (px, py) (image coordinates, y down),
  // clipped to a clip_width x clip_height image. None for a glyph without outline.
  std::optional<GlyphCoverage> rasterise(std::uint32_t glyph, float k, float px, float py, std::int32_t clip_width,
                                         std::int32_t clip_height) const;

  BadgeFont(BadgeFont&&) noexcept;
  BadgeFont& operator=(BadgeFont&&) noexcept;
  ~BadgeFont();

 private:
  struct Impl;
  explicit BadgeFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The process-wide font cell: filled by load_badge_font on first use, at most once even when several
// threads ask together; never changes afterwards.
class BadgeFontCell {
 public:
  const std::optional<BadgeFont>& get();
  bool filled() const;

 private:
  std::once_flag once_;
  std::optional<BadgeFont> font_;
  std::atomic<bool> filled_{false};
};

extern BadgeFontCell BADGE_FONT;

// WINDIR/Fonts/segoeuib.ttf, else segoeui.ttf; when that Fonts folder does not exist, the system's
// bold sans face. None when nothing loads.
std::optional<BadgeFont> load_badge_font();

// The folder in which the font files are sought: WINDIR (unset or not UTF-8: "C:\Windows") + Fonts.
std::filesystem::path badge_fonts_dir();

// The system's bold sans-serif face file and face index (fontconfig).
struct SystemFontFile {
  std::filesystem::path path;
  long face_index = 0;
};
std::optional<SystemFontFile> find_system_bold_sans();

// Width in pixels of UTF-8 `text` at pixel size `size` (ascender-to-descender height).
float measure_text_width(const BadgeFont& font, std::string_view text, float size);
// The same with BADGE_FONT, which must hold a font.
float measure_text_width(std::string_view text, float size);

}  // namespace velvaro
