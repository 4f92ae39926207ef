#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "commands.h"
#include "context_thread.h"
#include "generated_context.h"
#include "menu_dispatch.h"
#include "platform/fatal.h"
#include "platform/services/autostart.h"
#include "platform/services/deep_link.h"
#include "platform/services/notification.h"
#include "platform/services/opener.h"
#include "platform/services/single_instance.h"
#include "platform/services/updater.h"
#include "platform/services/window_state.h"
#include "platform/startup_trace.h"
#include "process_args.h"
#include "routes.h"
#include "setup.h"

namespace velvaro {

void register_app(platform::Builder& builder) {
  builder.add_service(platform::SingleInstance::create(single_instance_callback));
  builder.add_service(platform::WindowStateService::create(platform::kStateAll, ".window-state.json"));
  builder.add_service(platform::Notifications::create());
  builder.add_service(platform::Opener::create());
  builder.add_service(platform::Updater::create());
  builder.add_service(platform::DeepLink::create());
  builder.add_service(platform::Autostart::create({}, std::nullopt));
  builder.set_dispatcher(dispatch_command);
  builder.on_menu_event(menu_event_callback);
  builder.setup(setup);
}

platform::AppContext assemble_context(platform::AssetTable assets, const ContextFactory& factory) {
  std::optional<platform::AppContext> context;
  auto outcome = run_on_thread(
      [&] {
        try {
          context.emplace(factory(std::move(assets)));
        } catch (const ContextAssemblyError&) {
          // Its report is on standard error already; the missing context says the rest.
        }
      },
      kContextThreadStack, kContextThreadName);
  if (!outcome) platform::fatal("unable to create thread with 8MiB stack: " + outcome.error().message);
  if (*outcome == ThreadOutcome::Failed || !context) {
    std::fputs("creating the application context failed\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }
  return std::move(*context);
}

void run() {
  platform::Builder builder;
  register_app(builder);
  platform::trace_startup("registered");
  platform::AppContext context = assemble_context(make_asset_table(), generated_context);
  platform::trace_startup("context assembled");
  auto app = builder.build(std::move(context), process_args());
  if (!app) platform::fatal("Velvaro Desktop konnte nicht initialisiert werden: " + app.error().message);
  platform::trace_startup("application built");
  platform::run(std::move(*app));
}

}  // namespace velvaro
