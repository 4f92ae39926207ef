// The shell on the mock runtime: the program's own registrations, the built-in context (or a test
// context), a temporary home, and the setup hook run as the loop's ready event.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_state.h"
#include "generated_context.h"
#include "platform/app.h"
#include "platform/json.h"
#include "platform_mock/mock.h"
#include "platform_mock/services.h"
#include "startup.h"
#include "temp_home.h"

namespace velvaro::testing {

class ShellApp {
 public:
  explicit ShellApp(std::optional<platform::AppContext> context = std::nullopt) {
    platform::Builder builder;
    register_app(builder);
    auto built = builder.build(context ? std::move(*context) : generated_context(make_asset_table()),
                               {"/usr/bin/velvaro", "--flag"});
    if (!built) ADD_FAILURE() << "build failed: " << built.error().message;
    app_.emplace(std::move(*built));
  }

  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;
  ~ShellApp();

  // Writes config.json into the folder the program reads it from, before start(). On Windows that is
  // the test prefix's roaming application-data folder, so the file is removed again at the end.
  void write_config(const std::string& text);

  platform::Status start() { return platform_mock::start(*app_); }

  platform::App& app() { return *app_; }
  platform_mock::MockRuntime& rt() const { return platform_mock::runtime(*app_); }
  AppState& state() const { return app_->state<AppState>(); }
  template <class M>
  M& mock() const {
    M* m = platform_mock::mock_service<M>(*app_);
    EXPECT_NE(m, nullptr);
    return *m;
  }
  const TempHome& home() const { return home_; }

  // The notifications shown so far, as "title|body" ("title" alone without a body).
  std::vector<std::string> notifications() const;

 private:
  TempHome home_;  // before the app: the services read HOME and XDG_* when they initialize
  std::optional<platform::App> app_;
  std::optional<std::filesystem::path> written_config_;
};

}  // namespace velvaro::testing
