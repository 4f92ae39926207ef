// Per-user registration of URL schemes: a handler desktop entry and the defaults in mimeapps.list.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform::services {

struct SchemeHandler {
  std::string desktop_id;           // "<id>.desktop"
  std::string name;                 // the entry's Name
  std::filesystem::path executable;
  std::vector<std::string> schemes;
};

// The handler entry's text: MimeType x-scheme-handler/<scheme> for each scheme, Exec with the
// executable quoted and %u.
Result<std::string> scheme_handler_entry_text(const SchemeHandler& handler);

// Makes `desktop_id` the default handler of each scheme in the mimeapps.list at `file` (created when
// missing) and adds it to the scheme's associations, keeping every other group, key and comment.
// A file that cannot be parsed is left untouched and reported.
Status set_default_scheme_handler(const std::filesystem::path& file, const std::vector<std::string>& schemes,
                                  const std::string& desktop_id);

// Both of the above under $XDG_DATA_HOME/applications and $XDG_CONFIG_HOME/mimeapps.list.
Status register_scheme_handler(const SchemeHandler& handler);

}  // namespace platform::services
