// A minimal application context for tests.
#include "platform_mock/mock.h"

namespace platform_mock {

platform::AppContext test_context() {
  platform::AppContext context{
      .config = {},
      .product_info = {},
      .assets = platform::AssetTable({}, {}, {}),
      .default_window_icon = {},
      .app_icon = {},
      .tray_icon = {},
      .access_table = {},
      .page_scripts = {},
  };
  context.config.product_name = "Test";
  context.config.version = "0.1.0";
  context.config.identifier = "app.velvaro.test";
  context.product_info.name = "Test";
  context.product_info.version = platform::Version{0, 1, 0, {}, {}};
  return context;
}

}  // namespace platform_mock
