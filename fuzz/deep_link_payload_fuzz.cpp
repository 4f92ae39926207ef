// A new-link event with any payload (a JSON value, or its text): the links are followed whole or not
// at all, and each navigation stays on the server.
#include <string>

#include "config.h"
#include "defaults.h"
#include "fuzz_check.h"
#include "platform/services/deep_link.h"
#include "shell_on_mock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest = velvaro_fuzz::as_text(data + 1, size - 1);
  platform::Json payload = platform::Json::parse(rest, nullptr, false);
  if ((data[0] & 1) || payload.is_discarded()) payload = std::string(rest);

  // What an array payload (or its text) would hold, whatever its entries are.
  std::size_t entries = 0;
  if (payload.is_array()) entries = payload.size();
  if (payload.is_string())
    if (auto list = platform::Json::parse(payload.get<std::string>(), nullptr, false); list.is_array()) entries = list.size();

  auto& shell = velvaro_fuzz::ShellOnMock::shared();
  (void)shell.app().emit(platform::kDeepLinkEvent, payload);
  shell.rt().run_until_idle();

  static const std::string kAssign = "window.location.assign(" + platform::json_string_literal(velvaro::settle_server_url(std::nullopt) + "/");
  std::size_t navigations = 0;
  for (const auto& op : shell.rt().operations()) {
    if (op.kind != "eval") continue;
    ++navigations;
    FUZZ_CHECK(op.detail["script"].get<std::string>().starts_with(kAssign.substr(0, kAssign.size() - 1)));
  }
  FUZZ_CHECK(navigations == 0 || navigations == entries);
  shell.rt().clear_operations();
  return 0;
}
