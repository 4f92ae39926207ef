// Assembling the context at start: the result comes back from its own thread; a failed assembly
// writes its report, then one fixed line, and ends the process with 101.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <stdexcept>

#include "generated_context.h"
#include "startup.h"

namespace velvaro {
namespace {

TEST(AssembleContext, ReturnsTheContextBuiltOnItsOwnThread) {
  const pthread_t caller = pthread_self();
  bool other_thread = false;
  auto context = assemble_context(make_asset_table(), [&](platform::AssetTable assets) {
    other_thread = !pthread_equal(caller, pthread_self());
    return generated_context(std::move(assets));
  });
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(context.config.identifier, "app.velvaro.desktop");
  EXPECT_TRUE(context.assets.get("/index.html").has_value());
}

TEST(AssembleContextDeathTest, AFailedAssemblyReportsThenWritesOneLineAndEnds101) {
  auto failing = [](platform::AssetTable) -> platform::AppContext {
    std::fputs("invalid version text \"0.1\"\n", stderr);  // the assembly's own report
    throw ContextAssemblyError("invalid version text \"0.1\"");
  };
  EXPECT_EXIT(assemble_context(make_asset_table(), failing), ::testing::ExitedWithCode(101),
              "^invalid version text \"0.1\"\ncreating the application context failed\n$");
}

TEST(AssembleContextDeathTest, AnyOtherFailureIsReportedTheSameWay) {
  auto failing = [](platform::AssetTable) -> platform::AppContext { throw std::runtime_error("out of luck"); };
  EXPECT_EXIT(assemble_context(make_asset_table(), failing), ::testing::ExitedWithCode(101),
              "^out of luck\ncreating the application context failed\n$");
}

}  // namespace
}  // namespace velvaro
