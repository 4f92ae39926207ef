#include "shell_on_mock.h"

#include <cstdio>
#include <cstdlib>

#include "generated_context.h"
#include "startup.h"

namespace velvaro_fuzz {

ShellOnMock::ShellOnMock() {
  platform::Builder builder;
  velvaro::register_app(builder);
  auto built = builder.build(velvaro::generated_context(velvaro::make_asset_table()), {"/usr/bin/velvaro"});
  if (!built) {
    std::fprintf(stderr, "build failed: %s\n", built.error().message.c_str());
    std::abort();
  }
  app_ = std::make_unique<platform::App>(std::move(*built));
  if (!platform_mock::start(*app_)) {
    std::fprintf(stderr, "setup failed\n");
    std::abort();
  }
  rt().clear_operations();
}

ShellOnMock& ShellOnMock::shared(int renew_after) {
  static std::unique_ptr<ShellOnMock> shell;
  static int uses = 0;
  if (!shell || ++uses >= renew_after) {
    shell.reset();
    shell = std::make_unique<ShellOnMock>();
    uses = 0;
  }
  return *shell;
}

}  // namespace velvaro_fuzz
