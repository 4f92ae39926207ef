// The page's path module ("plugin:path|…"): text operations on POSIX paths, and the base folders.
//   basename {path, ext?}, dirname {path}, extname {path}, normalize {path} -> text;
//   is_absolute {path} -> bool; join {paths}, resolve {paths} -> text;
//   resolve_directory {directory: number (BaseDirectory) | name, path?} -> the folder joined with path
#include <array>
#include <filesystem>

#include "page_module.h"

namespace platform::detail {
namespace {

std::string normalize(const std::string& p) {
  if (p.empty()) return ".";
  auto n = std::filesystem::path(p).lexically_normal().string();
  if (n.size() > 1 && n.back() == '/') n.pop_back();
  return n.empty() ? "." : n;
}

std::string basename_of(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p == "/") return "";
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::optional<std::vector<std::string>> path_list(const Json& args) {
  auto it = args.find("paths");
  if (it == args.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& p : *it) {
    if (!p.is_string()) return std::nullopt;
    out.push_back(p.get<std::string>());
  }
  return out;
}

void join_or_resolve(const ModuleCall& c) {
  auto paths = path_list(c.args);
  if (!paths) return c.reject_op("needs `paths`, a list of texts");
  std::filesystem::path joined;
  for (const auto& p : *paths) joined /= p;  // an absolute part starts over, as resolve wants
  if (c.operation == "resolve" && !joined.is_absolute()) {
    std::error_code ec;
    joined = std::filesystem::current_path(ec) / joined;
  }
  c.resolve(normalize(joined.string()));
}

// Runs `f` on the call's `path` text, or rejects the call without one.
template <class F>
void with_path(const ModuleCall& c, F f) {
  auto path = text_arg(c.args, "path");
  if (!path) return c.reject_op("needs `path`, a text");
  f(*path);
}

void normalize_op(const ModuleCall& c) {
  with_path(c, [&](const std::string& p) { c.resolve(normalize(p)); });
}

void is_absolute(const ModuleCall& c) {
  with_path(c, [&](const std::string& p) { c.resolve(!p.empty() && p.front() == '/'); });
}

void basename(const ModuleCall& c) {
  with_path(c, [&](const std::string& p) {
    auto base = basename_of(p);
    if (auto ext = text_arg(c.args, "ext");
        ext && !ext->empty() && base.size() > ext->size() && base.ends_with(*ext))
      base.resize(base.size() - ext->size());
    c.resolve(base);
  });
}

void extname(const ModuleCall& c) {
  with_path(c, [&](const std::string& p) {
    auto base = basename_of(p);
    auto dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return c.reject("the path has no extension");
    c.resolve(base.substr(dot + 1));
  });
}

void dirname(const ModuleCall& c) {
  with_path(c, [&](std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return c.resolve(".");
    if (slash == 0) return c.resolve("/");
    c.resolve(p.substr(0, slash));
  });
}

constexpr std::array<std::string_view, 23> kDirectoryNames = {
    "Audio",  "Cache",   "Config",     "Data", "LocalData", "Document", "Download",     "Picture",
    "Public", "Video",   "Resource",   "Temp", "AppConfig", "AppData",  "AppLocalData", "AppCache",
    "AppLog", "Desktop", "Executable", "Font", "Home",      "Runtime",  "Template"};

std::optional<BaseDirectory> directory_arg(const Json& args) {
  auto it = args.find("directory");
  if (it == args.end()) return std::nullopt;
  if (auto n = as_id(*it)) {
    if (*n >= 1 && *n <= kDirectoryNames.size()) return static_cast<BaseDirectory>(*n);
  } else if (it->is_string()) {
    auto name = it->get<std::string>();
    for (std::size_t i = 0; i < kDirectoryNames.size(); ++i)
      if (kDirectoryNames[i] == name) return static_cast<BaseDirectory>(i + 1);
  }
  return std::nullopt;
}

void resolve_directory(const ModuleCall& c) {
  auto directory = directory_arg(c.args);
  if (!directory) return c.reject_op("needs `directory`, a base folder's number or name");
  auto base = PathResolver(c.shared).base_dir(*directory);
  if (!base) return c.reject(base.error().message);
  auto path = text_arg(c.args, "path").value_or("");
  c.resolve(normalize(path.empty() ? base->string() : (*base / path).string()));
}

constexpr std::array kPathOperations = {
    Operation{"basename", basename},       Operation{"dirname", dirname},
    Operation{"extname", extname},         Operation{"is_absolute", is_absolute},
    Operation{"join", join_or_resolve},    Operation{"normalize", normalize_op},
    Operation{"resolve", join_or_resolve}, Operation{"resolve_directory", resolve_directory},
};

}  // namespace

void handle_path_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call) {
  run_operation(kPathOperations, shared, "path", op, call);
}

}  // namespace platform::detail
