#include "desktop_entry.h"
#include "scheme_registration.h"

namespace platform::services {

Result<std::string> scheme_handler_entry_text(const SchemeHandler& handler) {
  std::string mime_types;
  for (const auto& scheme : handler.schemes) mime_types += "x-scheme-handler/" + scheme + ";";
  return desktop_entry_text({{"Type", "Application"},
                             {"Name", handler.name},
                             {"Exec", quote_exec_argument(handler.executable.string()) + " %u"},
                             {"MimeType", mime_types},
                             // Only a link handler: it must not appear as a second launcher in menus.
                             {"NoDisplay", "true"}});
}

}  // namespace platform::services
