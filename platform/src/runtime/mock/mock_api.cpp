// The test-facing functions of the mock runtime.
#include <cstdio>
#include <cstdlib>

#include "mock_backend.h"

namespace platform_mock {
namespace {

MockBackend& backend_of(const platform::App& app) {
  auto* mock = dynamic_cast<MockBackend*>(app.shared()->backend.get());
  if (!mock) {
    std::fputs("platform_mock: the app does not run on the mock runtime\n", stderr);
    std::abort();
  }
  mock->attach(app.shared());
  mock->record_ends();
  return *mock;
}

}  // namespace

MockRuntime& runtime(const platform::App& app) {
  return backend_of(app);
}

platform::Status start(platform::App& app) {
  auto& mock = backend_of(app);
  try {
    platform::detail::run_ready(app.shared());
  } catch (const ProcessEnded&) {
  }
  mock.run_until_idle();
  auto end = mock.exit_record();
  if (end && !end->message.empty() && end->code == 101) return platform::fail(end->message);
  return {};
}

std::vector<Operation> MockRuntime::find_all(std::string_view kind,
                                             std::optional<std::string_view> target) const {
  std::vector<Operation> out;
  for (const auto& op : operations())
    if (op.kind == kind && (!target || op.target == *target)) out.push_back(op);
  return out;
}

std::optional<Operation> MockRuntime::find(std::string_view kind,
                                           std::optional<std::string_view> target) const {
  const auto& ops = operations();
  for (auto it = ops.rbegin(); it != ops.rend(); ++it)
    if (it->kind == kind && (!target || it->target == *target)) return *it;
  return std::nullopt;
}

platform::CallerOrigin local(std::string path) {
  return platform::CallerOrigin{true, "local:" + path};
}

platform::CallerOrigin remote(std::string url) {
  return platform::CallerOrigin{false, std::move(url)};
}

void grant(platform::AccessTable& table, const std::vector<std::string>& commands, std::string_view origin,
           std::string_view window) {
  platform::CommandGrant g;
  if (origin == "local") {
    g.origin.local = true;
  } else {
    auto compiled = platform::compile_remote_origin(origin);
    if (!compiled) {
      std::fprintf(stderr, "platform_mock::grant: %s\n", compiled.error().message.c_str());
      std::abort();
    }
    g.origin = std::move(*compiled);
  }
  auto pattern = platform::WildcardPattern::compile(window);
  if (!pattern) {
    std::fprintf(stderr, "platform_mock::grant: %s\n", pattern.error().message.c_str());
    std::abort();
  }
  g.windows.push_back(std::move(*pattern));
  for (const auto& command : commands) table.allowed[command].push_back(g);
}

}  // namespace platform_mock
