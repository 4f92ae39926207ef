// The access table: which page may call which command. Consulted by the framework before every
// command handler runs; built once with the application context and read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/url_pattern.h"
#include "platform/wildcard.h"

namespace platform {

struct PermissionRule {
  std::string identifier;
  std::vector<std::string> allow_commands;  // command names of the manifest's module, no "plugin:" prefix
  std::vector<std::string> deny_commands;
  std::optional<std::vector<Json>> allow_scope;
  std::optional<std::vector<Json>> deny_scope;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // identifiers of this manifest, or "manifest:set" references
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, PermissionRule> permissions;
  std::map<std::string, PermissionSet> named_sets;
  std::optional<Json> scope_schema;
};

// Where a grant admits calls from: the framework's own local pages, or remote pages matching a pattern.
struct GrantOrigin {
  bool local = false;
  std::optional<UrlPattern> pattern;  // set for remote grants
  std::string pattern_text;           // the text the pattern was compiled from
};

struct CommandGrant {
  GrantOrigin origin;
  std::vector<WildcardPattern> windows;
  std::vector<WildcardPattern> webviews;
  std::optional<std::uint64_t> scope;
};

struct ScopeValues {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

// The caller of a page command, as the runtime reports it.
struct CallerOrigin {
  bool local = false;  // the page lies on one of the framework's own local origins
  std::string url;     // the page's full URL (for local pages too, for diagnostics)
};

struct AccessTable {
  std::map<std::string, PermissionManifest> manifests;
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
  std::map<std::uint64_t, ScopeValues> grant_scopes;
  std::map<std::string, ScopeValues> module_scopes;
  bool has_own_manifest = false;

  // Admitting a call: denied first, then the grants of `allowed` whose origin matches the caller and
  // whose webview or window patterns match the labels. Returns the matching grants, or nullopt when
  // the call is refused.
  std::optional<std::vector<const CommandGrant*>> check(const std::string& command, const std::string& window_label,
                                                         const std::string& webview_label,
                                                         const CallerOrigin& origin) const;
};

// Compiles a grant's origin text: the constructor-string form, with an absent or empty search and hash
// set to "*" and an absent, empty or "/" pathname set to "*".
Result<GrantOrigin> compile_remote_origin(std::string_view text);

}  // namespace platform
