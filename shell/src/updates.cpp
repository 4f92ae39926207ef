#include "updates.h"

#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "app_state.h"
#include "notifications.h"
#include "platform/fatal.h"
#include "platform/services/updater.h"
#include "platform/task.h"
#include "require_service.h"

namespace velvaro {
namespace {

struct Installed {};
struct NoUpdate {};
struct Failed {
  std::string text;
};
using Outcome = std::variant<Installed, NoUpdate, Failed>;

platform::Task<Outcome> run_check(platform::App app) {
  auto* updater = &require_service<platform::Updater>(app, "updater");
  // Awaiters are named rather than temporaries in the co_await expression: g++ 12 destroys such
  // temporaries twice when they own anything.
  auto checking = app.async().blocking([updater] { return updater->check(); });
  auto found = co_await checking;
  if (!found) co_return Failed{found.error().message};
  if (!*found) co_return NoUpdate{};
  const platform::Update update = std::move(**found);
  auto installing = app.async().blocking([updater, &update] { return updater->download_and_install(update); });
  auto installed = co_await installing;
  if (!installed) co_return Failed{installed.error().message};
  co_return Installed{};
}

void report_background_failure(const std::string& text) {
  // One write, so that lines of concurrent checks do not interleave.
  std::string line = "[updater] check failed: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

platform::Task<void> check_and_install_update(platform::App app, bool interactive) {
  auto check = run_check(app);
  Outcome outcome = co_await check;
  if (std::holds_alternative<Installed>(outcome)) {
    announce_update_installed(app);
  } else if (std::holds_alternative<NoUpdate>(outcome)) {
    if (interactive) show_notification(app, "Velvaro ist aktuell", "Du nutzt bereits die neueste Version.");
  } else if (interactive) {
    show_notification(app, "Update-Prüfung fehlgeschlagen", std::get<Failed>(outcome).text);
  } else {
    report_background_failure(std::get<Failed>(outcome).text);
  }
}

platform::Task<void> periodic_update_task(platform::App app) {
  co_await app.async().sleep_for(kFirstUpdateCheckDelay);
  for (;;) {
    auto check = check_and_install_update(app, false);
    co_await check;
    co_await app.async().sleep_for(kUpdateCheckInterval);
  }
}

platform::Task<void> manual_update_task(platform::App app) {
  auto check = check_and_install_update(app, true);
  co_await check;
}

void announce_update_installed(const platform::App& app) {
  auto& state = app.state<AppState>();
  {
    auto items = state.restart_items.lock();
    for (const auto& item : *items) {
      (void)item.set_text("Update bereit — jetzt neu starten");
      (void)item.set_enabled(true);
    }
  }
  show_notification(app, "Update installiert",
                    "Die neue Version ist beim nächsten Start aktiv — oder starte jetzt über Menü/Tray neu.");
}

}  // namespace velvaro
