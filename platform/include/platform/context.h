// The application context: everything built into the program that the framework is built from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access.h"
#include "platform/assets.h"
#include "platform/image.h"
#include "platform/json.h"
#include "platform/semver.h"

namespace platform {

struct AppConfig {
  std::string product_name;  // "Velvaro"
  std::string version;       // "0.1.0"
  std::string identifier;    // "app.velvaro.desktop": names the per-user configuration folder
  bool page_api_global = false;
  std::string frontend_dist;              // build setting, "../src"
  std::vector<std::string> bundle_icons;  // packaging setting
  Json plugins = Json::object();          // service key -> settings ("deep-link", "updater")
};

struct ProductInfo {
  std::string name;
  Version version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct AppContext {
  AppConfig config;
  ProductInfo product_info;
  AssetTable assets;
  std::optional<ImageRef> default_window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
  std::optional<ImageRef> tray_icon;
  AccessTable access_table;
  std::vector<std::string_view> page_scripts;  // the page API object's first, then one per service
};

}  // namespace platform
