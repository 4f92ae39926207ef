// One running instance per user. A later start hands its argument list and working directory to the
// running instance and exits with 0 during its build, before any later-registered service initializes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"

namespace platform {

// Runs on the running instance's main thread.
using SingleInstanceCallback =
    std::function<void(const App&, std::vector<std::string> args, std::string cwd)>;

class SingleInstance : public Service {
 public:
  std::string name() const override { return "single-instance"; }
  static std::unique_ptr<SingleInstance> create(SingleInstanceCallback callback);
};

}  // namespace platform
