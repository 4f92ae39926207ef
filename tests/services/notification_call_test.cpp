#include <gtest/gtest.h>

#include "notification_call.h"

using namespace platform::services;

TEST(NotificationCall, MapsTitleBodyAndSound) {
  struct Case {
    std::string title;
    std::optional<std::string> body, sound;
    NotifyCall out;
  } cases[] = {
      {"Titel", std::nullopt, "Default", {"Velvaro", "Titel", "", "message-new-instant"}},
      {"", "", "Default", {"Velvaro", "", "", "message-new-instant"}},
      {"T", "Text", std::nullopt, {"Velvaro", "T", "Text", std::nullopt}},
      {"T", "Text", "bell", {"Velvaro", "T", "Text", "bell"}},
  };
  for (const auto& c : cases) EXPECT_EQ(notify_call("Velvaro", c.title, c.body, c.sound), c.out) << c.title;
}
