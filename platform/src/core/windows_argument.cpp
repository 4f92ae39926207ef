#include "windows_argument.h"

namespace platform::detail {
namespace {

// UTF-8 and UTF-16 alike: only the ASCII quote and backslash matter.
template <class Char>
std::basic_string<Char> quote(std::basic_string_view<Char> argument) {
  std::basic_string<Char> out(1, Char('"'));
  std::size_t backslashes = 0;
  for (Char c : argument) {
    if (c == Char('\\')) {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only right before a quote.
    out.append(c == Char('"') ? backslashes * 2 + 1 : backslashes, Char('\\'));
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, Char('\\'));
  out += Char('"');
  return out;
}

}  // namespace

std::string quote_windows_argument(std::string_view argument) {
  return quote(argument);
}
std::wstring quote_windows_argument(std::wstring_view argument) {
  return quote(argument);
}

}  // namespace platform::detail
