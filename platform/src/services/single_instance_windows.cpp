// Single instance on Windows: the election and hand-off of InstanceChannel under the application's
// identifier, for this user in this session.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/app_shared.h"
#include "instance_channel_windows.h"
#include "platform/services/single_instance.h"
#include "core/wide_text_windows.h"

namespace platform {
namespace {

std::string current_dir() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring buffer(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, buffer.data());
  if (length == 0 || length >= size) return {};  // changed meanwhile or unreadable: hand over none
  buffer.resize(length);
  return detail::to_utf8(buffer).value_or("");
}

class SingleInstanceWindows final : public SingleInstance {
 public:
  explicit SingleInstanceWindows(SingleInstanceCallback callback) : callback_(std::move(callback)) {}
  ~SingleInstanceWindows() override { cleanup(); }

  Status initialize(App& app) override {
    auto endpoint = services::instance_endpoint(app.context().config.identifier);
    if (!endpoint) return std::unexpected(endpoint.error());
    std::weak_ptr<AppShared> weak = app.shared();
    auto receiver = [weak, callback = callback_](services::Handoff handoff) {
      auto shared = weak.lock();
      if (!shared || !callback) return;
      App target(shared);
      target.run_on_main_thread(
          [target, callback, handoff = std::move(handoff)] { callback(target, handoff.args, handoff.cwd); });
    };
    auto elected = services::InstanceChannel::elect(*endpoint, services::Handoff{app.args(), current_dir()},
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
      std::_Exit(0);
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
  return std::make_unique<SingleInstanceWindows>(std::move(callback));
}

}  // namespace platform
