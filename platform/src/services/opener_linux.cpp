// Opening URLs on Linux: GIO's default handler for the URI's scheme.
#include <memory>

#include "opener_launch_linux.h"
#include "platform/services/opener.h"

namespace platform {

namespace {

class OpenerLinux final : public Opener {
 public:
  Status initialize(App&) override { return {}; }
  Status open_url(const std::string& url) override { return services::launch_default_for_uri(url); }
};

}  // namespace

std::unique_ptr<Opener> Opener::create() { return std::make_unique<OpenerLinux>(); }

}  // namespace platform
