// The shapes of the constant data that tools/generate_context.py writes for the context assembly.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velvaro::context_data {

struct PermissionData {
  std::string_view identifier;
  std::span<const std::string_view> allow_commands;
  std::span<const std::string_view> deny_commands;
  std::string_view allow_scope;  // a JSON array, or empty when the permission carries none
  std::string_view deny_scope;
};

struct ManifestData {
  std::string_view key;
  bool has_default_set;
  std::span<const std::string_view> default_set;
  std::span<const PermissionData> permissions;  // sorted by identifier
};

struct ConfigData {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  bool page_api_global;
  std::string_view frontend_dist;
  std::span<const std::string_view> bundle_icons;
  std::string_view plugins_json;
};

struct ProductData {
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// The capability, already resolved into command names.
struct CapabilityData {
  std::string_view identifier;
  bool local;
  std::span<const std::string_view> remote_urls;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> webviews;
  std::span<const std::string_view> allowed;  // full command names, sorted
  std::span<const std::string_view> denied;
};

struct IconData {
  std::uint32_t width;
  std::uint32_t height;
  std::span<const std::uint8_t> rgba;
};

extern const ConfigData config;
extern const ProductData product;
extern const std::span<const ManifestData> manifests;  // the program's own first, then by key
extern const CapabilityData capability;
extern const IconData default_window_icon;
extern const std::span<const std::string_view> page_scripts;

}  // namespace velvaro::context_data
