// Deep links of the schemes in the context's "deep-link" settings: per-user registration, the links
// the program was started with, and the application event "deep-link://new-url" (payload: a JSON
// array of URL texts) for new links.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/url.h"

namespace platform {

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

class DeepLink : public Service {
 public:
  std::string name() const override { return "deep-link"; }
  // Registers every configured scheme for the current user.
  virtual Status register_all() = 0;
  // The links the program was started with (exactly the program path and one URL of a configured
  // scheme on the command line), or none.
  virtual Result<std::optional<std::vector<Url>>> get_current() = 0;
  // Start-time rule applied to another argument list (e.g. a later start's): the link, or none.
  virtual std::optional<Url> link_from_args(const std::vector<std::string>& args) const = 0;
  static std::unique_ptr<DeepLink> create();
};

}  // namespace platform
