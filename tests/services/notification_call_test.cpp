#include <gtest/gtest.h>

#include <stdlib.h>

#include "notification_dbus_linux.h"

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

TEST(NotificationCall, NoSessionBusIsAnErrorValueNotACrash) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vx-bus", 1);
  EXPECT_FALSE(send_notify(notify_call("Velvaro", "T", std::nullopt, "Default")));
}
