// The access check that admits page calls, and the compiling of a grant's origin.
#include "platform/access.h"

namespace platform {
namespace {

bool origin_matches(const GrantOrigin& grant, const CallerOrigin& caller) {
  if (caller.local) return grant.local;
  return !grant.local && grant.pattern && grant.pattern->test(caller.url);
}

bool any_matches(const std::vector<WildcardPattern>& patterns, const std::string& label) {
  for (const auto& p : patterns)
    if (p.matches(label)) return true;
  return false;
}

}  // namespace

std::optional<std::vector<const CommandGrant*>> AccessTable::check(const std::string& command,
                                                                   const std::string& window_label,
                                                                   const std::string& webview_label,
                                                                   const CallerOrigin& origin) const {
  if (denied.contains(command)) return std::nullopt;
  auto it = allowed.find(command);
  if (it == allowed.end()) return std::nullopt;
  std::vector<const CommandGrant*> matching;
  for (const auto& grant : it->second) {
    if (!origin_matches(grant.origin, origin)) continue;
    if (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label))
      matching.push_back(&grant);
  }
  if (matching.empty()) return std::nullopt;
  return matching;
}

Result<GrantOrigin> compile_remote_origin(std::string_view text) {
  auto init = UrlPattern::parse_constructor_string(text);
  if (!init) return std::unexpected(init.error());
  // A grant for a site admits all of its pages, queries and fragments unless the text narrows them.
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  auto pattern = UrlPattern::create(*init);
  if (!pattern) return std::unexpected(pattern.error());
  GrantOrigin origin;
  origin.local = false;
  origin.pattern = std::move(*pattern);
  origin.pattern_text = std::string(text);
  return origin;
}

}  // namespace platform
