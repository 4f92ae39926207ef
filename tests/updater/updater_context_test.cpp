// The shipped factory takes its settings from the context's "updater" entry when the app is built.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/services/updater.h"
#include "platform_mock/mock.h"
#include "updater_settings.h"

namespace {

platform::Result<std::optional<platform::Update>> check_with(platform::Json plugins) {
  platform::Builder builder;
  builder.add_service(platform::Updater::create());
  auto context = platform_mock::test_context();
  context.config.plugins = std::move(plugins);
  auto app = builder.build(std::move(context), {"/bin/test"});
  EXPECT_TRUE(app);
  if (!app) return platform::fail("no app");
  auto* updater = app->service<platform::Updater>();
  EXPECT_NE(updater, nullptr);
  if (!updater) return platform::fail("no updater");
  return updater->check();
}

TEST(UpdaterFromContext, ReadsTheUpdaterEntry) {
  using platform::updater::kInsecureEndpoint;
  using platform::updater::kNoEndpoints;
  const std::pair<platform::Json, std::string_view> cases[] = {
      {platform::Json::object(), kNoEndpoints},
      {{{"deep-link", {{"desktop", {{"schemes", {"velvaro"}}}}}}}, kNoEndpoints},
      {{{"updater", {{"endpoints", {"http://127.0.0.1/desktop/latest.json"}}, {"pubkey", "k"}}}}, kInsecureEndpoint},
  };
  for (const auto& [plugins, message] : cases) {
    SCOPED_TRACE(plugins.dump());
    auto result = check_with(plugins);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, message);
  }
}

}  // namespace
