// The program's own registrations and built-in context on the mock runtime, started (setup hook run),
// in a private home. Fuzz targets that drive the shell make one and renew it now and then, so that
// what the mock records does not grow without end.
#pragma once

#include <memory>

#include "platform/app.h"
#include "platform_mock/mock.h"
#include "temp_home.h"

namespace velvaro_fuzz {

class ShellOnMock {
 public:
  ShellOnMock();
  platform::App& app() { return *app_; }
  platform_mock::MockRuntime& rt() const { return platform_mock::runtime(*app_); }

  // The shared instance, renewed every `renew_after` uses.
  static ShellOnMock& shared(int renew_after = 2000);

 private:
  TempHome home_;  // before the app: services read HOME and XDG_* when they initialize
  std::unique_ptr<platform::App> app_;
};

}  // namespace velvaro_fuzz
