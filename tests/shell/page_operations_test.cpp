// Every framework operation the access table grants the workspace is served by its module: it
// answers, or it is refused with a reason that names it; none is unknown to the framework.
#include <gtest/gtest.h>

#include <string>

#include "defaults.h"
#include "shell_app.h"

namespace {

using platform::Json;
using velvaro::testing::ShellApp;

TEST(PageOperations, EveryGrantedOperationIsServedOrRefusedWithItsReason) {
  ShellApp shell;
  ASSERT_TRUE(shell.start());
  const auto page = platform_mock::remote(std::string(velvaro::DEFAULT_SERVER_URL) + "/app");
  int plugin_commands = 0;
  for (const auto& [command, grants] : shell.app().context().access_table.allowed) {
    if (!command.starts_with("plugin:")) continue;
    // Actions that end or move the window are served by the title bar's tests; here they would end
    // the program.
    if (command == "plugin:window|close") continue;
    ++plugin_commands;
    auto answer = shell.rt().invoke("main", command, Json::object(), page);
    ASSERT_TRUE(answer->answered()) << command;
    if (answer->ok()) continue;
    const auto error = answer->error();
    EXPECT_EQ(error.find("not supported by this desktop framework"), std::string::npos)
        << command << ": " << error;
    EXPECT_EQ(error.find("not allowed"), std::string::npos) << command << ": " << error;
    EXPECT_EQ(error.find("not supported by this runtime"), std::string::npos) << command << ": " << error;
    EXPECT_FALSE(error.empty()) << command;
  }
  EXPECT_EQ(plugin_commands, 95);
}

}  // namespace
