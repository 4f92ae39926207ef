// The access check: origin, window and web-view patterns, denials.
#include "platform/access.h"

#include <gtest/gtest.h>

#include "platform_mock/mock.h"

namespace {

platform::CallerOrigin remote(const char* url) {
  return platform::CallerOrigin{false, url};
}
const platform::CallerOrigin kLocal{true, "local:index.html"};

TEST(AccessCheck, LocalGrantsAdmitLocalPagesInTheirWindowsOnly) {
  platform::AccessTable table;
  platform_mock::grant(table, {"plugin:window|minimize"}, "local", "main");
  EXPECT_TRUE(table.check("plugin:window|minimize", "main", "main", kLocal));
  EXPECT_FALSE(table.check("plugin:window|minimize", "other", "other", kLocal));
  EXPECT_FALSE(table.check("plugin:window|minimize", "main", "main", remote("https://a.example/")));
  EXPECT_FALSE(table.check("plugin:window|close", "main", "main", kLocal));
  EXPECT_FALSE(table.check("plugin:window|Minimize", "main", "main", kLocal));

  // A web-view pattern admits too, whatever the window.
  platform::CommandGrant by_webview;
  by_webview.origin.local = true;
  by_webview.webviews.push_back(*platform::WildcardPattern::compile("panel"));
  table.allowed["desktop_x"].push_back(std::move(by_webview));
  EXPECT_TRUE(table.check("desktop_x", "other", "panel", kLocal));
  EXPECT_FALSE(table.check("desktop_x", "panel", "other", kLocal));

  // A denial wins over any grant.
  table.denied["plugin:window|minimize"] = {};
  EXPECT_FALSE(table.check("plugin:window|minimize", "main", "main", kLocal));
}

TEST(AccessCheck, RemoteGrantAdmitsEveryPageOfItsOrigin) {
  platform::AccessTable table;
  platform_mock::grant(table, {"desktop_set_badge"}, "https://ondaro.velvaro.example", "main");
  const auto& grant = table.allowed["desktop_set_badge"].front();
  EXPECT_EQ(grant.origin.pattern_text, "https://ondaro.velvaro.example");
  struct Case {
    const char* url;
    const char* window;
    bool admitted;
  };
  const Case cases[] = {
      {"https://ondaro.velvaro.example/app?x=1#top", "main", true},
      {"https://ondaro.velvaro.example", "main", true},
      {"https://ondaro.velvaro.example/", "other", false},
      {"http://ondaro.velvaro.example/app", "main", false},
      {"https://other.example/app", "main", false},
      {"https://ondaro.velvaro.example.evil.example/", "main", false},
      {"https://ondaro.velvaro.example:8443/app", "main", false},
      {"https://ondaro.velvaro.example:443/app", "main", true},
      {"https://ONDARO.velvaro.example/app", "main", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(table.check("desktop_set_badge", c.window, c.window, remote(c.url)).has_value(), c.admitted)
        << c.url;
  EXPECT_FALSE(table.check("desktop_set_badge", "main", "main", kLocal));
}

}  // namespace
