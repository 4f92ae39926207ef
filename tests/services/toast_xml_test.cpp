// The toast's markup: texts escaped, an absent body apart from an empty one, the sound.
#include "toast_xml.h"

#include <gtest/gtest.h>

using platform::services::toast_xml;

TEST(ToastXml, CarriesTitleBodyAndSound) {
  struct Case {
    const char* name;
    std::string title;
    std::optional<std::string> body;
    std::optional<std::string> sound;
    std::string expected;
  };
  const std::string head = "<toast><visual><binding template=\"ToastGeneric\">";
  const std::string tail = "</binding></visual>";
  const std::string default_sound = "<audio src=\"ms-winsoundevent:Notification.Default\"/></toast>";
  const Case cases[] = {
      {"title only", "Velvaro ist aktuell", std::nullopt, "Default",
       head + "<text>Velvaro ist aktuell</text>" + tail + default_sound},
      {"empty body is a body", "", "", "Default", head + "<text></text><text></text>" + tail + default_sound},
      {"markup escaped", "<b>&\"'", "a<script>", "Default",
       head + "<text>&lt;b&gt;&amp;&quot;&apos;</text><text>a&lt;script&gt;</text>" + tail + default_sound},
      {"controls dropped", std::string("a\x01\x1f\tb\nc", 7), std::nullopt, "Default",
       head + "<text>a\tb\nc</text>" + tail + default_sound},
      {"named sound", "t", std::nullopt, "Reminder",
       head + "<text>t</text>" + tail + "<audio src=\"ms-winsoundevent:Notification.Reminder\"/></toast>"},
      {"odd sound name", "t", std::nullopt, "x\"/><y", head + "<text>t</text>" + tail + default_sound},
      {"silent", "t", std::nullopt, std::nullopt,
       head + "<text>t</text>" + tail + "<audio silent=\"true\"/></toast>"},
  };
  for (const auto& c : cases) EXPECT_EQ(toast_xml(c.title, c.body, c.sound), c.expected) << c.name;
}
