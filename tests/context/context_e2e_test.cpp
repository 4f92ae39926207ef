// The loopback variant differs from the shipped context only in its built-in server URL.
#include <gtest/gtest.h>

#include <string>

#include "defaults.h"
#include "generated_context.h"

TEST(E2eContext, GrantsAndStartPageUseTheLoopbackUrl) {
  EXPECT_EQ(velvaro::DEFAULT_SERVER_URL, VELVARO_E2E_SERVER_URL);
  const auto context = velvaro::generated_context(velvaro::make_asset_table());
  ASSERT_EQ(context.access_table.allowed.size(), 100u);
  for (const auto& [name, grants] : context.access_table.allowed)
    EXPECT_EQ(grants.at(0).origin.pattern_text, VELVARO_E2E_SERVER_URL) << name;
  EXPECT_TRUE(context.access_table.check("desktop_notify", "main", "main",
                                         platform::CallerOrigin{false, VELVARO_E2E_SERVER_URL "/app"}));
  const auto page = context.assets.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(std::string(page->begin(), page->end()).find("\"" VELVARO_E2E_SERVER_URL "\""), std::string::npos);
}
