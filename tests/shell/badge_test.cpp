// The badge renderer: the disc, the glyph step, texts and sizes with a real font, the font lookup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "badge.h"
#include "badge_font.h"
#include "badge_glyph.h"
#include "temp_home.h"

namespace fs = std::filesystem;
using velvaro::BadgeFont;

namespace {

const fs::path kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

Rgba pixel(const platform::Image& image, int x, int y) {
  const auto* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// WINDIR pointing at a fresh folder; Fonts/ filled by the test. Restores WINDIR afterwards.
class WindowsFolder {
 public:
  WindowsFolder() : saved_(std::getenv("WINDIR") ? std::optional<std::string>(std::getenv("WINDIR")) : std::nullopt) {
    dir_ = home_.root() / "windows";
    fs::create_directories(dir_ / "Fonts");
    ::setenv("WINDIR", dir_.c_str(), 1);
  }
  ~WindowsFolder() {
    if (saved_) ::setenv("WINDIR", saved_->c_str(), 1);
    else ::unsetenv("WINDIR");
  }
  void copy_font(const fs::path& from, const std::string& name) const {
    fs::copy_file(from, dir_ / "Fonts" / name, fs::copy_options::overwrite_existing);
  }
  void write_garbage(const std::string& name) const { std::ofstream(dir_ / "Fonts" / name) << "not a font"; }
  const fs::path& dir() const { return dir_; }
  const velvaro::testing::TempHome& home() const { return home_; }

 private:
  velvaro::testing::TempHome home_;
  std::optional<std::string> saved_;
  fs::path dir_;
};

BadgeFont dejavu_bold() {
  std::ifstream in(kDejaVuBold, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto font = BadgeFont::parse(std::move(bytes));
  if (!font) throw std::runtime_error("DejaVu Sans Bold did not parse");
  return std::move(*font);
}

// The advance of "0" tells the bold face (1425 units) from the regular one (1303).
std::uint16_t zero_advance(const BadgeFont& font) { return font.advance(font.glyph_index(U'0')); }

}  // namespace

TEST(BadgeDisc, FiguresAndNamedPixels) {
  const auto disc = velvaro::render_badge_disc();
  ASSERT_EQ(disc.width, 96u);
  ASSERT_EQ(disc.height, 96u);
  ASSERT_EQ(disc.rgba.size(), 36864u);

  int opaque = 0, partial = 0, transparent = 0;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) {
      const Rgba p = pixel(disc, x, y);
      ASSERT_EQ(p.r, 229);
      ASSERT_EQ(p.g, 72);
      ASSERT_EQ(p.b, 77);
      (p.a == 255 ? opaque : p.a == 0 ? transparent : partial)++;
    }
  }
  EXPECT_EQ(opaque, 6264);
  EXPECT_EQ(partial, 280);
  EXPECT_EQ(transparent, 2672);

  const std::array<std::pair<std::array<int, 2>, int>, 8> alphas{{
      {{47, 47}, 255}, {{48, 48}, 255}, {{0, 0}, 0}, {{1, 47}, 0},
      {{2, 47}, 29},   {{3, 47}, 255},  {{93, 47}, 29}, {{94, 47}, 0},
  }};
  for (const auto& [at, alpha] : alphas) EXPECT_EQ(pixel(disc, at[0], at[1]).a, alpha) << at[0] << "," << at[1];
}

TEST(BadgeGlyph, PaintsOpaqueWhiteAboveTheThresholdOnly) {
  struct Case {
    std::int32_t left, top;
    std::uint32_t column, row;
    float coverage;
    int x, y;  // the pixel to look at
    bool paints;
  };
  const Case cases[] = {
      {40, 40, 2, 3, 0.4f, 42, 43, false},   // exactly the threshold
      {40, 40, 2, 3, 0.41f, 42, 43, true},
      {40, 40, 2, 3, -0.5f, 42, 43, true},   // the magnitude counts
      {40, 40, 2, 3, 0.0f, 42, 43, false},
      {0, 0, 0, 0, 1.0f, 0, 0, true},        // a transparent disc pixel becomes opaque white
      {2, 47, 0, 0, 1.0f, 2, 47, true},      // so does a partly transparent one
  };
  for (const auto& c : cases) {
    auto image = velvaro::render_badge_disc();
    const Rgba before = pixel(image, c.x, c.y);
    velvaro::paint_badge_glyph(image, c.left, c.top, c.column, c.row, c.coverage);
    const Rgba expected = c.paints ? Rgba{255, 255, 255, 255} : before;
    EXPECT_EQ(pixel(image, c.x, c.y), expected) << c.coverage;
  }

  // Cells outside the image leave every pixel alone.
  const auto disc = velvaro::render_badge_disc();
  for (auto [left, top, column, row] : std::vector<std::array<std::int64_t, 4>>{
           {-1, 10, 0, 0}, {10, -3, 0, 2}, {95, 10, 1, 0}, {10, 90, 0, 6}, {-2147483647 - 1, 0, 5, 0}}) {
    auto image = disc;
    velvaro::paint_badge_glyph(image, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                               static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), 1.0f);
    EXPECT_EQ(image.rgba, disc.rgba);
  }
}

TEST(BadgeText, TextsAndSizesWithARealFont) {
  ASSERT_TRUE(fs::exists(kDejaVuBold)) << "fonts-dejavu-core is needed";
  const BadgeFont font = dejavu_bold();

  EXPECT_EQ(velvaro::badge_text(1), "1");
  EXPECT_EQ(velvaro::badge_text(9), "9");
  EXPECT_EQ(velvaro::badge_text(10), "9+");
  EXPECT_EQ(velvaro::badge_text(5000), "9+");

  // One digit fits at the nominal size; "9+" does not and is shrunk to exactly 91.2 wide.
  EXPECT_LE(velvaro::measure_text_width(font, "1", 88.32f), 91.2f);
  EXPECT_EQ(velvaro::badge_text_size(font, "1"), 88.32f);
  const float w0 = velvaro::measure_text_width(font, "9+", 88.32f);
  ASSERT_GT(w0, 91.2f);
  EXPECT_EQ(velvaro::badge_text_size(font, "9+"), 8054.784f / w0);
  EXPECT_NE(8054.784f / w0, (88.32f * 91.2f) / w0);  // the constant, not the product
  EXPECT_NEAR(velvaro::measure_text_width(font, "9+", velvaro::badge_text_size(font, "9+")), 91.2f, 1e-3f);
  // Very wide texts stop at the smallest size, and may then be wider than the limit.
  EXPECT_EQ(velvaro::badge_text_size(font, "99999999"), 40.32f);
  EXPECT_EQ(velvaro::measure_text_width(font, "", 88.32f), 0.0f);

  const auto disc = velvaro::render_badge_disc();
  auto painted_box = [&](const platform::Image& image) {
    int count = 0, x0 = 96, y0 = 96, x1 = -1, y1 = -1;
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 96; ++x) {
        const Rgba p = pixel(image, x, y);
        if (p == pixel(disc, x, y)) continue;
        EXPECT_EQ(p, (Rgba{255, 255, 255, 255})) << x << "," << y;  // painted means opaque white
        ++count;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
    return std::array<int, 5>{count, x0, y0, x1, y1};
  };
  for (std::int64_t count : {1, 3, 9, 10}) {
    const auto image = velvaro::render_badge_with(&font, count);
    const auto [painted, x0, y0, x1, y1] = painted_box(image);
    EXPECT_GT(painted, 300) << count;
    // Centred: the ink of a digit sits around the middle (the band from ascender to descender is
    // centred, not the ink, so allow for the descender's share below the baseline).
    EXPECT_NEAR((x0 + x1) / 2.0, 47.5, 3.0) << count;
    EXPECT_GT(y0, 4) << count;
    EXPECT_LT(y1, 92) << count;
    EXPECT_LT((y0 + y1) / 2.0, 47.5) << count;  // digits stand on the baseline, above the centre
  }
  EXPECT_EQ(velvaro::render_badge_with(&font, 12).rgba, velvaro::render_badge_with(&font, 5000).rgba);
  EXPECT_NE(velvaro::render_badge_with(&font, 1).rgba, velvaro::render_badge_with(&font, 9).rgba);
  EXPECT_EQ(velvaro::render_badge_with(nullptr, 3).rgba, disc.rgba);
}

TEST(BadgeFontLookup, WindowsFolderThenSystemFace) {
  ASSERT_TRUE(fs::exists(kDejaVuBold) && fs::exists(kDejaVu)) << "fonts-dejavu-core is needed";
  {
    WindowsFolder windows;
    windows.copy_font(kDejaVuBold, "segoeuib.ttf");
    windows.copy_font(kDejaVu, "segoeui.ttf");
    auto font = velvaro::load_badge_font();
    ASSERT_TRUE(font);
    EXPECT_EQ(zero_advance(*font), 1425);  // the bold file first
  }
  {
    WindowsFolder windows;
    windows.copy_font(kDejaVu, "segoeui.ttf");
    auto font = velvaro::load_badge_font();
    ASSERT_TRUE(font);
    EXPECT_EQ(zero_advance(*font), 1303);
  }
  {
    WindowsFolder windows;
    windows.write_garbage("segoeuib.ttf");
    windows.copy_font(kDejaVu, "segoeui.ttf");
    auto font = velvaro::load_badge_font();
    ASSERT_TRUE(font);
    EXPECT_EQ(zero_advance(*font), 1303);
  }
  {
    // A Windows fonts folder without a usable file: no font, and no system face either.
    WindowsFolder windows;
    windows.write_garbage("segoeuib.ttf");
    windows.write_garbage("segoeui.ttf");
    EXPECT_FALSE(velvaro::load_badge_font());
  }
  {
    // An empty WINDIR means the current directory.
    WindowsFolder windows;
    windows.copy_font(kDejaVu, "segoeui.ttf");
    const fs::path cwd = fs::current_path();
    fs::current_path(windows.dir());
    ::setenv("WINDIR", "", 1);
    EXPECT_EQ(velvaro::badge_fonts_dir(), fs::path("Fonts"));
    auto font = velvaro::load_badge_font();
    fs::current_path(cwd);
    ASSERT_TRUE(font);
    EXPECT_EQ(zero_advance(*font), 1303);
  }
  {
    // Unset or not UTF-8: "C:\Windows", which does not exist here, so the system's bold sans face.
    WindowsFolder windows;
    ::unsetenv("WINDIR");
    EXPECT_EQ(velvaro::badge_fonts_dir(), fs::path("C:\\Windows") / "Fonts");
    ::setenv("WINDIR", "\xff\xfe", 1);
    EXPECT_EQ(velvaro::badge_fonts_dir(), fs::path("C:\\Windows") / "Fonts");
    auto font = velvaro::load_badge_font();
    ASSERT_TRUE(font);
    EXPECT_GT(zero_advance(*font), 0);
  }
}

// The process-wide cell: each case runs in a fresh process, as the cell is filled once per process.
namespace {

// Several threads ask at once; all see the same outcome. A missing font is never retried.
[[noreturn]] void missing_font_is_kept() {
  WindowsFolder windows;
  windows.write_garbage("segoeuib.ttf");
  std::vector<std::thread> threads;
  std::array<const std::optional<BadgeFont>*, 8> seen{};
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &velvaro::BADGE_FONT.get(); });
  for (auto& t : threads) t.join();
  bool same = true;
  for (auto* s : seen) same = same && s == seen[0] && !s->has_value();
  windows.copy_font(kDejaVuBold, "segoeuib.ttf");
  const bool disc_only = velvaro::render_badge(3).rgba == velvaro::render_badge_disc().rgba;
  std::exit(same && disc_only ? 0 : 1);
}

// A font found once serves every later badge, whatever happens to the files or WINDIR.
[[noreturn]] void found_font_is_kept() {
  WindowsFolder windows;
  windows.copy_font(kDejaVuBold, "segoeuib.ttf");
  const auto first = velvaro::render_badge(3);
  fs::remove(windows.dir() / "Fonts" / "segoeuib.ttf");
  ::setenv("WINDIR", "/nonexistent", 1);
  const auto second = velvaro::render_badge(3);
  const bool ok = first.rgba != velvaro::render_badge_disc().rgba && first.rgba == second.rgba &&
                  velvaro::BADGE_FONT.filled() &&
                  velvaro::measure_text_width("3", 88.32f) == velvaro::measure_text_width(dejavu_bold(), "3", 88.32f);
  std::exit(ok ? 0 : 1);
}

}  // namespace

TEST(BadgeFontCellDeathTest, FilledOnceForTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(fs::exists(kDejaVuBold));
  EXPECT_EXIT(missing_font_is_kept(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(found_font_is_kept(), ::testing::ExitedWithCode(0), "");
}
