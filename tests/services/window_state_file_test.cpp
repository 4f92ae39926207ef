#include <gtest/gtest.h>

#include "atomic_file.h"
#include "temp_home.h"
#include "window_state_file.h"

using namespace platform::services;

TEST(WindowStateFile, RoundTrips) {
  SavedWindows windows{{"main", {-20, 40, 1280, 800.5, true, true, false, false}},
                       {"other", {0, 0, 980, 640, false, false, true, true}}};
  EXPECT_EQ(decode_window_states(encode_window_states(windows)), windows);
  EXPECT_EQ(decode_window_states(encode_window_states({})), SavedWindows{});
}

TEST(WindowStateFile, CorruptOrForeignFilesAreIgnoredWhole) {
  const std::string good = encode_window_states({{"main", {1, 2, 300, 400, false, true, true, false}}});
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string cases[] = {
      "",
      "{",
      good.substr(0, good.size() / 2),                                      // cut short
      "[]",
      R"({"main":{"width":800,"height":600}})",                             // someone else's layout
      replace("velvaro-window-state", "other-program"),
      replace("\"version\": 1", "\"version\": 2"),
      replace("\"width\": 300.0", "\"width\": -300.0"),
      replace("\"width\": 300.0", "\"width\": 1e308"),
      replace("\"x\": 1", "\"x\": 1.5"),
      replace("\"maximized\": false", "\"maximized\": 0"),
      replace("\"fullscreen\": false", "\"fullscreen\": false, \"extra\": 1"),
      replace("\"visible\": true,", ""),
  };
  ASSERT_TRUE(decode_window_states(good));
  for (const auto& text : cases) EXPECT_FALSE(decode_window_states(text)) << text;
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryFiles) {
  services_test::TempHome home;
  const auto target = home.config() / "state.json";
  ASSERT_TRUE(write_file_atomically(target, "first"));
  ASSERT_TRUE(write_file_atomically(target, "second"));
  EXPECT_EQ(services_test::read_text(target), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.config()), {}), 1);
  EXPECT_FALSE(write_file_atomically(home.config() / "missing" / "state.json", "x"));
  EXPECT_FALSE(read_small_file(target, 3));
}
