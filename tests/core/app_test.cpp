// Builder, services, setup hook, exits and the command pipeline on the mock runtime.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform_mock/mock.h"
#include "platform_mock/services.h"

namespace {

TEST(App, SetupHookRunsOnceOnReady) {
  platform::Builder builder;
  int runs = 0;
  builder.setup([&](platform::App&) -> platform::Status {
    ++runs;
    return {};
  });
  auto app = builder.build(platform_mock::test_context(), {"/bin/test"});
  ASSERT_TRUE(app);
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(platform_mock::start(*app));
  EXPECT_EQ(runs, 1);
}

}  // namespace
