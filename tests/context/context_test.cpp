// The assembled application context: configuration, service settings, product information, icon,
// page scripts, and the permission vocabulary that travels with the access table.
#include <gtest/gtest.h>
#include <png.h>

#include <map>
#include <set>
#include <string>

#include "defaults.h"
#include "generated_context.h"
#include "read_file.h"

namespace {

using velvaro_test::read_file;

std::string base64_decode(std::string_view text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const auto v = alphabet.find(c);
    if (v == std::string::npos) return "<invalid>";
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if ((count += 6) >= 8) out.push_back(static_cast<char>((bits >> (count -= 8)) & 0xff));
  }
  return out;
}

const platform::AppContext& context() {
  static const platform::AppContext assembled = velvaro::generated_context(velvaro::make_asset_table());
  return assembled;
}

TEST(AppContext, ConfigurationHoldsTheProgramsSettings) {
  const auto& config = context().config;
  EXPECT_EQ(config.product_name, "Velvaro");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "app.velvaro.desktop");
  EXPECT_TRUE(config.page_api_global);
  EXPECT_EQ(config.frontend_dist, "../src");
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png", "icons/icon.icns",
                                                           "icons/icon.ico"}));
  // Every icon path names a committed file.
  for (const auto& icon : config.bundle_icons)
    EXPECT_FALSE(read_file(std::string(VELVARO_SOURCE_DIR "/shell/") + icon).empty()) << icon;
}

TEST(AppContext, ServiceSettingsHoldDeepLinkAndUpdaterOnly) {
  const auto& plugins = context().config.plugins;
  std::set<std::string> keys;
  for (const auto& [key, value] : plugins.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"deep-link", "updater"}));
  for (const char* other : {"single-instance", "window-state", "notification", "opener", "autostart"})
    EXPECT_FALSE(plugins.contains(other)) << other;

  EXPECT_EQ(plugins["deep-link"], platform::Json::parse(R"({"desktop":{"schemes":["velvaro"]}})"));

  const auto& updater = plugins["updater"];
  EXPECT_EQ(updater.size(), 3u);
  EXPECT_EQ(updater["endpoints"], platform::Json::array({"https://updates.velvaro.example/desktop/latest.json"}));
  EXPECT_EQ(updater["windows"], platform::Json::parse(R"({"installMode":"passive"})"));

  // The public key is the base64 text of a whole minisign public-key file: comment line, key line.
  const auto pubkey = updater["pubkey"].get<std::string>();
  EXPECT_EQ(pubkey.size(), 152u);
  const auto file = base64_decode(pubkey);
  ASSERT_TRUE(file.starts_with("untrusted comment: ")) << file;
  const auto key_line = file.substr(file.find('\n') + 1);
  ASSERT_TRUE(key_line.ends_with("\n"));
  const auto key = base64_decode(key_line.substr(0, key_line.size() - 1));
  EXPECT_EQ(key.size(), 42u);  // "Ed", key id, Ed25519 public key
  EXPECT_TRUE(key.starts_with("Ed"));
}

TEST(AppContext, ProductInfo) {
  const auto& info = context().product_info;
  EXPECT_EQ(info.name, context().config.product_name);
  EXPECT_EQ(info.version.major, 0u);
  EXPECT_EQ(info.version.minor, 1u);
  EXPECT_EQ(info.version.patch, 0u);
  EXPECT_TRUE(info.version.pre.empty());
  EXPECT_TRUE(info.version.build.empty());
  EXPECT_EQ(info.authors, "Tessaryn");
  EXPECT_EQ(info.description,
            "Velvaro Desktop-Shell \u2014 l\u00e4dt das Ondaro (Remote-URL) und erg\u00e4nzt native OS-Integrationen.");
  EXPECT_EQ(info.package_name, "velvaro-desktop");
}

TEST(AppContext, DefaultWindowIconIsTheFirstImageOfTheIco) {
  ASSERT_TRUE(context().default_window_icon.has_value());
  const auto& icon = *context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  EXPECT_FALSE(context().app_icon.has_value());
  EXPECT_FALSE(context().tray_icon.has_value());

  // Same pixels as the 32 × 32 PNG, decoded here by libpng.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, VELVARO_SOURCE_DIR "/shell/icons/32x32.png"));
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), icon.rgba.begin(), icon.rgba.end()));
}

TEST(AppContext, SevenPageScriptsThePageApiFirst) {
  const auto& scripts = context().page_scripts;
  const char* files[] = {"api", "autostart", "deep-link", "notification", "opener", "updater", "window-state"};
  ASSERT_EQ(scripts.size(), std::size(files));
  for (std::size_t i = 0; i < scripts.size(); ++i)
    EXPECT_EQ(scripts[i], read_file(std::string(VELVARO_SOURCE_DIR "/platform/page/") + files[i] + ".js")) << files[i];
}

TEST(AppContext, AssetsAreTheStartPage) {
  const auto& assets = context().assets;
  ASSERT_EQ(assets.iter().size(), 1u);
  const auto page = assets.get("/index.html");
  ASSERT_TRUE(page.has_value());
  const std::string text(page->begin(), page->end());
  // The page falls back to the same built-in URL as the shell.
  EXPECT_NE(text.find("\"" + std::string(velvaro::DEFAULT_SERVER_URL) + "\""), std::string::npos);
  EXPECT_EQ(text.find("%DEFAULT_SERVER_URL%"), std::string::npos);
}

// Manifest key -> (permissions, size of the default set; -1 when there is none).
TEST(AccessTableData, ManifestVocabulary) {
  const std::map<std::string, std::pair<int, int>> expected{
      {"__app-acl__", {8, -1}},      {"autostart", {6, 3}},       {"core", {0, 9}},
      {"core:app", {30, 8}},         {"core:event", {8, 4}},      {"core:image", {10, 5}},
      {"core:menu", {44, 22}},       {"core:path", {16, 8}},      {"core:resources", {2, 1}},
      {"core:tray", {24, 12}},       {"core:webview", {36, 4}},   {"core:window", {156, 28}},
      {"deep-link", {8, 1}},         {"notification", {32, 16}},  {"opener", {7, 3}},
      {"updater", {8, 4}},           {"window-state", {6, 3}},
  };
  const auto& table = context().access_table;
  std::map<std::string, std::pair<int, int>> actual;
  std::size_t total = 0;
  for (const auto& [key, manifest] : table.manifests) {
    actual[key] = {static_cast<int>(manifest.permissions.size()),
                   manifest.default_set ? static_cast<int>(manifest.default_set->permissions.size()) : -1};
    total += manifest.permissions.size();
    EXPECT_TRUE(manifest.named_sets.empty()) << key;
    EXPECT_FALSE(manifest.scope_schema.has_value()) << key;
    if (manifest.default_set) {
      EXPECT_EQ(manifest.default_set->description, "") << key;
    }
    for (const auto& [id, rule] : manifest.permissions) {
      EXPECT_EQ(id, rule.identifier);
      // Allow/deny pairs of single commands; the URL-opening service's one scope permission aside.
      const bool scoped = rule.allow_scope.has_value();
      EXPECT_EQ(rule.allow_commands.size() + rule.deny_commands.size(), scoped ? 0u : 1u) << key << " " << id;
    }
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(total, 401u);

  EXPECT_EQ(table.manifests.at("core").default_set->permissions,
            (std::vector<std::string>{"core:app:default", "core:event:default", "core:image:default",
                                      "core:menu:default", "core:path:default", "core:resources:default",
                                      "core:tray:default", "core:webview:default", "core:window:default"}));
  const auto& own = table.manifests.at("__app-acl__").permissions;
  EXPECT_EQ(own.at("allow-desktop-notify").allow_commands, std::vector<std::string>{"desktop_notify"});
  EXPECT_TRUE(own.at("allow-desktop-notify").deny_commands.empty());
  EXPECT_EQ(own.at("deny-desktop-set-badge").deny_commands, std::vector<std::string>{"desktop_set_badge"});
  EXPECT_TRUE(own.at("deny-desktop-set-badge").allow_commands.empty());
}

}  // namespace
