#include "autostart_entry.h"

#include "desktop_entry.h"

namespace platform::services {

Result<std::string> autostart_entry_text(const AutostartEntry& entry) {
  std::string exec = quote_exec_argument(entry.executable.string());
  for (const auto& arg : entry.args) exec += " " + quote_exec_argument(arg);
  return desktop_entry_text({{"Type", "Application"}, {"Name", entry.name}, {"Exec", exec}});
}

}  // namespace platform::services
