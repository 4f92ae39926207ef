// What the Windows opener hands to the shell: URLs only, never a path the shell would open or run.
#include <gtest/gtest.h>

#include "opener_launch_windows.h"

using platform::services::may_open_with_shell;
using platform::services::open_with_shell;

TEST(OpenerWindows, HandsOnlyUrlsToTheShell) {
  struct Case {
    const char* text;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.com/a?b#c", true},
      {"http://127.0.0.1:8080/", true},
      {"mailto:someone@example.com", true},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"c:/Windows/System32/calc.exe", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"\\\\server\\share\\tool.exe", false},
      {"calc.exe", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(may_open_with_shell(c.text), c.opened) << c.text;
  EXPECT_FALSE(open_with_shell("C:\\Windows\\System32\\calc.exe"));
  EXPECT_FALSE(open_with_shell(std::string("https://a.example/\0x", 19)));
}
