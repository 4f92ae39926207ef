// Opening URLs on Windows: the handler the shell has for the URL's scheme.
#include <memory>

#include "opener_launch_windows.h"
#include "platform/services/opener.h"

namespace platform {

namespace {

class OpenerWindows final : public Opener {
 public:
  Status initialize(App&) override { return {}; }
  Status open_url(const std::string& url) override { return services::open_with_shell(url); }
};

}  // namespace

std::unique_ptr<Opener> Opener::create() {
  return std::make_unique<OpenerWindows>();
}

}  // namespace platform
