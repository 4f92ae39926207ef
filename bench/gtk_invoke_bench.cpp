// Page command round trip on the GTK runtime: invoke("plugin:app|version") from an admitted page
// (the loopback origin of the test context) until the promise resolves, timed in the page. Prints
// the median and the 90th percentile of per-call times over batches of calls. Run under a display (xvfb-run -a).
#include <httplib.h>

#include <cstdio>
#include <thread>

#include "app_shared.h"
#include "generated_context.h"
#include "platform/app.h"
#include "platform/window.h"
#include "runtime_gtk.h"
#include "scenario.h"

namespace {

constexpr const char* kPage = "<!doctype html><title>bench</title><p>bench</p>";

constexpr const char* kMeasure = R"(
  // The page's clock is coarse (about 1 ms): time batches of calls and divide.
  const batches = 200, per = 25, times = [];
  for (let i = 0; i < 200; ++i) await window.__DESKTOP__.invoke('plugin:app|version');
  for (let b = 0; b < batches; ++b) {
    const t = performance.now();
    for (let i = 0; i < per; ++i) await window.__DESKTOP__.invoke('plugin:app|version');
    times.push((performance.now() - t) / per);
  }
  times.sort((a, b) => a - b);
  return JSON.stringify({calls: batches * per, median_ms: times[batches >> 1],
                         p90_ms: times[Math.floor(batches * 0.9)],
                         version: await window.__DESKTOP__.invoke('plugin:app|version')});
)";

}  // namespace

int main(int argc, char** argv) {
  scenario::isolate_user_folders();
  static httplib::Server server;
  server.Get("/app", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPage, "text/html"); });
  if (!server.bind_to_port("127.0.0.1", 47615)) scenario::fail("port 47615 is taken");
  std::thread([] { server.listen_after_bind(); }).detach();

  platform::Builder builder;
  builder.setup([](platform::App& app) -> platform::Status {
    auto w = platform::WindowBuilder(app, "main", *platform::Url::parse("http://127.0.0.1:47615/app"))
                 .inner_size(800, 600)
                 .build();
    if (!w) return std::unexpected(w.error());
    auto view = [app] {
      return dynamic_cast<platform::gtk::GtkRuntime&>(*app.shared()->backend).native_window("main")->page().view();
    };
    auto* steps = new scenario::Steps;
    steps
        ->then("loaded",
               [view] {
                 const char* uri = webkit_web_view_get_uri(view());
                 return uri && !webkit_web_view_is_loading(view());
               })
        .then("measure", scenario::js_step(view, kMeasure, [](const std::string& json) {
                std::printf("page command round trip (plugin:app|version, in the page): %s\n", json.c_str());
                return true;
              }));
    steps->start(120, [app] { (void)app.exit(0); });
    return {};
  });
  auto app = builder.build(velvaro::generated_context(velvaro::make_asset_table()), {argv, argv + argc});
  if (!app) scenario::fail(app.error().message);
  platform::run(*app);
}
