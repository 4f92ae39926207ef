// Built only while the wildcard matcher is missing from the tree: a pattern matches only itself.
#include "platform/wildcard.h"

namespace platform {

Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
  WildcardPattern p;
  p.text_ = std::string(pattern);
  return p;
}
bool WildcardPattern::matches(std::string_view text) const { return text == text_; }

}  // namespace platform
