// A start-time command line carries a link only when it is the program path and one URL of a
// configured scheme. Input: the deep-link settings as JSON, then the arguments, all separated by NUL.
#include <algorithm>
#include <string>
#include <vector>

#include "deep_link_rules.h"
#include "fuzz_check.h"

namespace {

bool valid_scheme(const std::string& s) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (s.empty() || !alpha(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [&](char c) { return alpha(c) || digit(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = velvaro_fuzz::as_text(data, size);
  std::vector<std::string> pieces;
  for (std::size_t at; (at = text.find('\0')) != std::string_view::npos; text.remove_prefix(at + 1))
    pieces.emplace_back(text.substr(0, at));
  pieces.emplace_back(text);

  auto settings = platform::Json::parse(pieces.front(), nullptr, false);
  if (settings.is_discarded()) settings = {{"desktop", {{"schemes", {"velvaro"}}}}};
  const auto schemes = platform::services::deep_link_schemes(settings);
  for (const auto& s : schemes) FUZZ_CHECK(valid_scheme(s));

  const std::vector<std::string> args(pieces.begin() + 1, pieces.end());
  auto link = platform::services::deep_link_from_args(args, schemes);
  if (!link) return 0;
  FUZZ_CHECK(args.size() == 2);
  FUZZ_CHECK(std::find(schemes.begin(), schemes.end(), link->scheme()) != schemes.end());
  auto direct = platform::Url::parse(args[1]);
  FUZZ_CHECK(direct && direct->href() == link->href());
  (void)platform::services::deep_link_payload({*link});
  return 0;
}
