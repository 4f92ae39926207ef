// A page command from the workspace with any arguments, through the whole pipeline (access check,
// dispatcher, argument decoding, the command): every call is answered, a rejection with a text.
// Input: one byte picks the command, one byte whether the rest goes as JSON or as raw bytes.
#include <string>
#include <vector>

#include "defaults.h"
#include "fuzz_check.h"
#include "shell_on_mock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kCommands[] = {"desktop_notify", "desktop_set_badge", "desktop_set_context",
                                          "desktop_focus_window", "desktop_unknown"};
  if (size < 2) return 0;
  const std::string command = kCommands[data[0] % std::size(kCommands)];
  const bool as_bytes = data[1] & 1;
  const std::string_view rest = velvaro_fuzz::as_text(data + 2, size - 2);

  auto& shell = velvaro_fuzz::ShellOnMock::shared();
  const auto origin = platform_mock::remote(std::string(velvaro::DEFAULT_SERVER_URL) + "/app");
  std::shared_ptr<platform_mock::Answer> answer;
  auto args = platform::Json::parse(rest, nullptr, false);
  if (as_bytes || args.is_discarded())
    answer = shell.rt().invoke_bytes("main", command, std::vector<std::uint8_t>(rest.begin(), rest.end()), origin);
  else
    answer = shell.rt().invoke("main", command, std::move(args), origin);
  FUZZ_CHECK(answer->answered());
  if (!answer->ok()) FUZZ_CHECK(!answer->error().empty());
  shell.rt().clear_operations();
  return 0;
}
