// Assembles AppContext from the generated constant data. Only the configuration's texts and lists, the
// service settings, the product name and the access table are built here; the rest is referred to.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "context_data.h"
#include "generated_context.h"

namespace velvaro {
namespace {

[[noreturn]] void assembly_failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  throw ContextAssemblyError(message);
}

std::vector<std::string> to_strings(std::span<const std::string_view> items) {
  return {items.begin(), items.end()};
}

std::optional<std::vector<platform::Json>> scope_values(std::string_view json_text) {
  if (json_text.empty()) return std::nullopt;
  auto parsed = platform::Json::parse(json_text, nullptr, false);
  if (!parsed.is_array()) assembly_failed("invalid built-in permission scope: " + std::string(json_text));
  return std::vector<platform::Json>(parsed.begin(), parsed.end());
}

platform::PermissionManifest build_manifest(const context_data::ManifestData& data) {
  platform::PermissionManifest manifest;
  if (data.has_default_set) manifest.default_set = platform::PermissionSet{"default", "", to_strings(data.default_set)};
  for (const auto& rule : data.permissions) {
    manifest.permissions.emplace(
        rule.identifier, platform::PermissionRule{std::string(rule.identifier), to_strings(rule.allow_commands),
                                                  to_strings(rule.deny_commands), scope_values(rule.allow_scope),
                                                  scope_values(rule.deny_scope)});
  }
  return manifest;
}

std::vector<platform::WildcardPattern> compile_labels(std::span<const std::string_view> patterns) {
  std::vector<platform::WildcardPattern> compiled;
  for (const auto text : patterns) {
    auto pattern = platform::WildcardPattern::compile(text);
    if (!pattern) assembly_failed("invalid built-in label pattern \"" + std::string(text) + "\": " + pattern.error().message);
    compiled.push_back(std::move(*pattern));
  }
  return compiled;
}

platform::AccessTable build_access_table() {
  platform::AccessTable table;
  for (const auto& manifest : context_data::manifests) table.manifests.emplace(manifest.key, build_manifest(manifest));

  const auto& capability = context_data::capability;
  // Patterns are compiled once here, never per call; every command gets one grant per origin.
  std::vector<platform::GrantOrigin> origins;
  if (capability.local) origins.push_back(platform::GrantOrigin{.local = true, .pattern = std::nullopt, .pattern_text = {}});
  for (const auto url : capability.remote_urls) {
    auto origin = platform::compile_remote_origin(url);
    if (!origin) assembly_failed("invalid built-in origin pattern \"" + std::string(url) + "\": " + origin.error().message);
    origins.push_back(std::move(*origin));
  }
  const auto windows = compile_labels(capability.windows);
  const auto webviews = compile_labels(capability.webviews);
  const auto grants = [&] {
    std::vector<platform::CommandGrant> list;
    for (const auto& origin : origins) list.push_back(platform::CommandGrant{origin, windows, webviews, std::nullopt});
    return list;
  };
  for (const auto command : capability.allowed) table.allowed.emplace(command, grants());
  for (const auto command : capability.denied) table.denied.emplace(command, grants());
  table.has_own_manifest = table.manifests.contains("__app-acl__");
  return table;
}

}  // namespace

platform::AppContext generated_context(platform::AssetTable assets) {
  const auto& data = context_data::config;
  platform::AppConfig config;
  config.product_name = data.product_name;
  config.version = data.version;
  config.identifier = data.identifier;
  config.page_api_global = data.page_api_global;
  config.frontend_dist = data.frontend_dist;
  config.bundle_icons = to_strings(data.bundle_icons);
  config.plugins = platform::Json::parse(data.plugins_json, nullptr, false);
  if (!config.plugins.is_object()) assembly_failed("invalid built-in service settings");

  auto version = platform::Version::parse(data.version);
  if (!version) assembly_failed("invalid built-in version \"" + std::string(data.version) + "\": " + version.error().message);
  platform::ProductInfo product_info{std::string(data.product_name), std::move(*version),
                                     context_data::product.authors, context_data::product.description,
                                     context_data::product.package_name};

  auto access_table = build_access_table();
  const auto& icon = context_data::default_window_icon;
  return platform::AppContext{
      .config = std::move(config),
      .product_info = std::move(product_info),
      .assets = std::move(assets),
      .default_window_icon = platform::ImageRef{icon.width, icon.height, icon.rgba},
      .app_icon = std::nullopt,
      .tray_icon = std::nullopt,
      .access_table = std::move(access_table),
      .page_scripts = {context_data::page_scripts.begin(), context_data::page_scripts.end()},
  };
}

}  // namespace velvaro
