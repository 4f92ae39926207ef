// Assembling the context at start: the result comes back from its own thread; a failed assembly
// writes its report, then one fixed line, and ends the process with 101.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "defaults.h"
#include "generated_context.h"
#include "shell_app.h"
#include "startup.h"

namespace velvaro {
namespace {

TEST(RegisterApp, TheSevenServicesWithTheirSettings) {
  testing::ShellApp shell;
  auto& window_state = shell.mock<platform_mock::MockWindowState>();
  EXPECT_EQ(window_state.flags, 63u);
  EXPECT_EQ(window_state.filename, ".window-state.json");
  auto& autostart = shell.mock<platform_mock::MockAutostart>();
  EXPECT_TRUE(autostart.args.empty());
  EXPECT_EQ(autostart.app_name, std::nullopt);
  EXPECT_EQ(shell.mock<platform_mock::MockSingleInstance>().initialized, 1);
  EXPECT_EQ(shell.mock<platform_mock::MockNotifications>().initialized, 1);
  EXPECT_EQ(shell.mock<platform_mock::MockOpener>().initialized, 1);
  EXPECT_EQ(shell.mock<platform_mock::MockUpdater>().initialized, 1);
  EXPECT_EQ(shell.mock<platform_mock::MockDeepLink>().initialized, 1);
  EXPECT_EQ(window_state.initialized, 1);
  EXPECT_EQ(autostart.initialized, 1);
  // Nothing exists before the ready event: the setup hook makes the window and the tray icon.
  EXPECT_EQ(shell.rt().window("main"), nullptr);
  EXPECT_EQ(shell.rt().tray("main-tray"), nullptr);
}

// The single-instance service comes first, so that a second start ends before any other service
// has read or written anything.
TEST(RegisterApp, TheServicesInitializeInTheOrderOfRegistration) {
  platform_mock::clear_initialization_order();
  testing::ShellApp shell;
  EXPECT_EQ(platform_mock::initialization_order(),
            (std::vector<std::string>{"single-instance", "window-state", "notification", "opener", "updater",
                                      "deep-link", "autostart"}));
}

TEST(RegisterApp, PageCommandsAndMenuEventsReachTheShell) {
  testing::ShellApp shell;
  ASSERT_TRUE(shell.start());
  auto answer = shell.rt().invoke("main", "desktop_focus_window", platform::Json::object(),
                                  platform_mock::remote(std::string(DEFAULT_SERVER_URL) + "/app"));
  EXPECT_TRUE(answer->ok()) << answer->error();
  shell.rt().clear_operations();
  shell.rt().activate_menu_item("menu-open");
  EXPECT_TRUE(shell.rt().find("set_focus", "main"));
}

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
