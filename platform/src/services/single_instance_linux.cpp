// Single instance on Linux: the election and hand-off of InstanceChannel in this user's private
// runtime folder for the application's identifier.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/app_shared.h"
#include "instance_channel_linux.h"
#include "platform/services/single_instance.h"
#include "xdg_paths_linux.h"

namespace platform {
namespace {

std::string current_dir() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};  // removed or unreadable: hand over none
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

class SingleInstanceLinux final : public SingleInstance {
 public:
  explicit SingleInstanceLinux(SingleInstanceCallback callback) : callback_(std::move(callback)) {}
  ~SingleInstanceLinux() override { cleanup(); }

  Status initialize(App& app) override {
    auto dir = services::private_runtime_dir(app.context().config.identifier);
    if (!dir) return std::unexpected(dir.error());
    std::weak_ptr<AppShared> weak = app.shared();
    auto receiver = [weak, callback = callback_](services::Handoff handoff) {
      auto shared = weak.lock();
      if (!shared || !callback) return;
      App target(shared);
      target.run_on_main_thread([target, callback, handoff = std::move(handoff)] {
        callback(target, handoff.args, handoff.cwd);
      });
    };
    auto elected = services::InstanceChannel::elect(*dir, services::Handoff{app.args(), current_dir()},
                                                    std::move(receiver));
    if (!elected) return std::unexpected(elected.error());
    if (!*elected) {
      // Handed over: this start ends here with 0, before any later service has touched anything.
      if (const auto& shared = app.shared(); shared && shared->end_process) {
        // A runtime that records ends (the test runtime) returns here; the build must still stop.
        shared->end_process(ProcessEnd{ProcessEnd::Kind::Regular, 0, ""});
        return fail("handed over to the running instance");
      }
      std::fflush(nullptr);
      ::_exit(0);
    }
    channel_ = std::move(*elected);
    return {};
  }

  void cleanup() override {
    if (channel_) channel_->close();
  }

 private:
  SingleInstanceCallback callback_;
  std::unique_ptr<services::InstanceChannel> channel_;
};

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::create(SingleInstanceCallback callback) {
  return std::make_unique<SingleInstanceLinux>(std::move(callback));
}

}  // namespace platform
