#include "badge_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace velvaro {
namespace {

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > s.size()) return false;
    for (std::size_t j = 1; j < len; ++j) {
      const auto cc = static_cast<unsigned char>(s[i + j]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Decodes one UTF-8 character at `i` (advancing it); malformed bytes give U+FFFD.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size() || !valid_utf8(s.substr(i, len))) {
    ++i;
    return U'\uFFFD';
  }
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t j = 1; j < len; ++j) cp = (cp << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
  i += len;
  return cp;
}

struct Coverage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> cells;  // FreeType scanlines, bottom row first
};

void collect_spans(int y, int count, const FT_Span* spans, void* user) {
  auto* cov = static_cast<Coverage*>(user);
  if (y < 0 || y >= cov->height) return;
  for (int i = 0; i < count; ++i) {
    for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) {
      if (x >= 0 && x < cov->width) cov->cells[static_cast<std::size_t>(y) * cov->width + x] = spans[i].coverage;
    }
  }
}

// Float to a whole number, refusing what does not fit the pixel grid.
std::optional<std::int64_t> whole(float v) {
  if (!std::isfinite(v) || std::fabs(v) > 1.0e9f) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

}  // namespace

struct BadgeFont::Impl {
  std::vector<std::uint8_t> bytes;  // the face points into them
  LibraryPtr library;
  FacePtr face;
  mutable std::mutex mutex;
};

BadgeFont::BadgeFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BadgeFont::BadgeFont(BadgeFont&&) noexcept = default;
BadgeFont& BadgeFont::operator=(BadgeFont&&) noexcept = default;
BadgeFont::~BadgeFont() {
  // The face before its library; the bytes last.
  if (impl_) impl_->face.reset();
}

std::optional<BadgeFont> BadgeFont::parse(std::vector<std::uint8_t> bytes, long face_index) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  impl->library.reset(library);
  if (impl->bytes.empty()) return std::nullopt;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), face_index, &face) != 0)
    return std::nullopt;
  impl->face.reset(face);
  if (!FT_IS_SCALABLE(face)) return std::nullopt;
  return BadgeFont(std::move(impl));
}

std::int16_t BadgeFont::ascender() const { return impl_->face->ascender; }
std::int16_t BadgeFont::descender() const { return impl_->face->descender; }

std::uint32_t BadgeFont::glyph_index(char32_t character) const {
  std::lock_guard lock(impl_->mutex);
  return FT_Get_Char_Index(impl_->face.get(), character);
}

std::uint16_t BadgeFont::advance(std::uint32_t glyph) const {
  std::lock_guard lock(impl_->mutex);
  FT_Fixed advance = 0;
  if (FT_Get_Advance(impl_->face.get(), glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<std::uint16_t>(std::clamp<FT_Fixed>(advance, 0, std::numeric_limits<std::uint16_t>::max()));
}

std::optional<GlyphCoverage> BadgeFont::rasterise(std::uint32_t glyph, float k, float px, float py,
                                                  std::int32_t clip_width, std::int32_t clip_height) const {
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face.get();
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  FT_Outline& outline = face->glyph->outline;
  if (outline.n_points <= 0 || outline.n_contours <= 0) return std::nullopt;

  FT_BBox bbox;
  FT_Outline_Get_CBox(&outline, &bbox);  // font units: the glyph was loaded unscaled
  const float x_min = static_cast<float>(bbox.xMin), y_min = static_cast<float>(bbox.yMin);
  const float x_max = static_cast<float>(bbox.xMax), y_max = static_cast<float>(bbox.yMax);

  GlyphCoverage result;
  const auto ix_w = whole(px), iy_w = whole(py);
  if (!ix_w || !iy_w) return result;
  const float fx = px - static_cast<float>(*ix_w);
  const float fy = py - static_cast<float>(*iy_w);
  const auto left_w = whole(std::floor(x_min * k + fx)), top_w = whole(std::floor(-y_max * k + fy));
  const auto right_w = whole(std::ceil(x_max * k + fx)), bottom_w = whole(std::ceil(-y_min * k + fy));
  if (!left_w || !top_w || !right_w || !bottom_w) return result;
  const std::int64_t left = *left_w + *ix_w, top = *top_w + *iy_w;
  const std::int64_t columns = *right_w - *left_w, rows = *bottom_w - *top_w;
  if (columns <= 0 || rows <= 0 || left >= clip_width || top >= clip_height || left + columns <= 0 || top + rows <= 0)
    return result;

  // Only the part of the box over the image can paint; rasterise that window of it.
  const std::int64_t c0 = std::max<std::int64_t>(0, -left), r0 = std::max<std::int64_t>(0, -top);
  const std::int64_t c1 = std::min<std::int64_t>(columns, clip_width - left);
  const std::int64_t r1 = std::min<std::int64_t>(rows, clip_height - top);
  result.left = static_cast<std::int32_t>(left);
  result.top = static_cast<std::int32_t>(top);
  result.c0 = static_cast<std::uint32_t>(c0);
  result.r0 = static_cast<std::uint32_t>(r0);
  result.c1 = static_cast<std::uint32_t>(c1);
  result.r1 = static_cast<std::uint32_t>(r1);

  // Outline point (u, v) lies at box column fx + u*k - floor(x_min*k + fx) and, with FreeType's y axis
  // pointing up from the box's bottom edge, at v*k + rows - fy + floor(fy - y_max*k); the window
  // [c0, c1) x [r0, r1) is moved to the raster's origin.
  const float ox = fx - static_cast<float>(*left_w) - static_cast<float>(c0);
  const float oy = static_cast<float>(rows) - fy + static_cast<float>(*top_w) - static_cast<float>(rows - r1);
  for (int i = 0; i < outline.n_points; ++i) {
    const float u = static_cast<float>(outline.points[i].x);
    const float v = static_cast<float>(outline.points[i].y);
    outline.points[i].x = static_cast<FT_Pos>(std::lround((u * k + ox) * 64.0f));
    outline.points[i].y = static_cast<FT_Pos>(std::lround((v * k + oy) * 64.0f));
  }

  Coverage cov;
  cov.width = static_cast<std::int32_t>(c1 - c0);
  cov.height = static_cast<std::int32_t>(r1 - r0);
  cov.cells.assign(static_cast<std::size_t>(cov.width) * cov.height, 0);
  FT_Raster_Params params{};
  params.source = &outline;
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = collect_spans;
  params.user = &cov;
  params.clip_box = FT_BBox{0, 0, cov.width, cov.height};
  if (FT_Outline_Render(impl_->library.get(), &outline, &params) != 0) return result;

  // FreeType's scanlines run bottom-up; the cells run top-down.
  result.cells.resize(cov.cells.size());
  for (std::int32_t row = 0; row < cov.height; ++row) {
    const std::uint8_t* src = cov.cells.data() + static_cast<std::size_t>(cov.height - 1 - row) * cov.width;
    float* dst = result.cells.data() + static_cast<std::size_t>(row) * cov.width;
    for (std::int32_t c = 0; c < cov.width; ++c) dst[c] = static_cast<float>(src[c]) / 255.0f;
  }
  return result;
}

float measure_text_width(const BadgeFont& font, std::string_view text, float size) {
  float sum = 0.0f;
  const float band = static_cast<float>(font.ascender()) - static_cast<float>(font.descender());
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t ch = next_char(text, i);
    const float k = size / band;
    sum += k * static_cast<float>(font.advance(font.glyph_index(ch)));
  }
  return sum;
}

float measure_text_width(std::string_view text, float size) {
  const auto& font = BADGE_FONT.get();
  return font ? measure_text_width(*font, text, size) : 0.0f;
}

std::filesystem::path badge_fonts_dir() {
  const char* windir = std::getenv("WINDIR");
  std::string folder = "C:\\Windows";
  if (windir != nullptr && valid_utf8(windir)) folder = windir;
  return std::filesystem::path(folder) / "Fonts";
}

std::optional<BadgeFont> load_badge_font() {
  const std::filesystem::path fonts = badge_fonts_dir();
  for (const char* name : {"segoeuib.ttf", "segoeui.ttf"}) {
    if (auto bytes = read_file(fonts / name)) {
      if (auto font = BadgeFont::parse(std::move(*bytes), 0)) return font;
    }
  }
  std::error_code ec;
  if (std::filesystem::is_directory(fonts, ec)) return std::nullopt;
  // No Windows fonts folder here: the system's own bold sans face.
  if (auto system = find_system_bold_sans()) {
    if (auto bytes = read_file(system->path)) return BadgeFont::parse(std::move(*bytes), system->face_index);
  }
  return std::nullopt;
}

BadgeFontCell BADGE_FONT;

const std::optional<BadgeFont>& BadgeFontCell::get() {
  std::call_once(once_, [this] {
    font_ = load_badge_font();
    filled_.store(true, std::memory_order_release);
  });
  return font_;
}

bool BadgeFontCell::filled() const { return filled_.load(std::memory_order_acquire); }

}  // namespace velvaro
