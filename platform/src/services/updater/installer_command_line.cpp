#include "installer_command_line.h"

namespace platform::updater {

std::string quote_windows_argument(std::string_view arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each one is doubled, and the quote escaped.
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');  // before the closing quote
  out += '"';
  return out;
}

std::string installer_parameters(const std::vector<std::string>& program_args) {
  std::string params = "/P /R /UPDATE /ARGS";
  for (const auto& arg : program_args) {
    params += ' ';
    params += quote_windows_argument(arg);
  }
  return params;
}

}  // namespace platform::updater
