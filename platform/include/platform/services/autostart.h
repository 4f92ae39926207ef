// Launch at login: an entry named after the product (or `app_name`) that starts the running
// executable with `args`.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"

namespace platform {

class Autostart : public Service {
 public:
  std::string name() const override { return "autostart"; }
  virtual Result<bool> is_enabled() = 0;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
  static std::unique_ptr<Autostart> create(std::vector<std::string> args, std::optional<std::string> app_name);
};

}  // namespace platform
