// The runtime's share of a start: an App on the GTK runtime (loopback context variant) that opens the
// main window on the embedded start page as the program does. Started by gtk_startup_bench when the
// program's own executable is not in the build.
#include <string>

#include "generated_context.h"
#include "platform/app.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  platform::Builder builder;
  builder.setup([](platform::App& app) -> platform::Status {
    auto w = platform::WindowBuilder(app, "main", platform::LocalPage{"index.html"})
                 .title("Velvaro")
                 .inner_size(1280, 800)
                 .min_inner_size(980, 640)
                 .center()
                 .decorations(false)
                 .build();
    if (!w) return std::unexpected(w.error());
    return {};
  });
  auto app = builder.build(velvaro::generated_context(velvaro::make_asset_table()), {argv, argv + argc});
  if (!app) return 101;
  platform::run(*app);
}
