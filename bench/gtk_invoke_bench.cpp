// Page command round trip on the GTK runtime beside its floor, in one run: invoke("plugin:app|version")
// from an admitted page (the loopback origin of the test context) until the promise resolves, and a
// bare WebKit script message handler that answers at once, in a plain web view with nothing else,
// posting a message of the same shape. Both are timed in the page, in alternating rounds; prints the
// median and the 90th percentile of per-call times over batches of calls, and the ratio.
// Run under a display (scripts/bench), inside `unshare -n` when others use port 47615.
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app_shared.h"
#include "generated_context.h"
#include "platform/app.h"
#include "platform/window.h"
#include "runtime_gtk.h"
#include "scenario.h"

namespace {

constexpr const char* kPage = "<!doctype html><title>bench</title><p>bench</p>";
constexpr int kRounds = 6;

// The page's clock is coarse (about 1 ms): batches of calls are timed and divided.
std::string measure_body(const std::string& call, int batches) {
  return "const call = " + call + ", batches = " + std::to_string(batches) + R"(, per = 25, times = [];
  for (let b = 0; b < batches; ++b) {
    const t = performance.now();
    for (let i = 0; i < per; ++i) await call();
    times.push((performance.now() - t) / per);
  }
  return JSON.stringify(times);)";
}

const std::string kOurs = "() => window.__DESKTOP__.invoke('plugin:app|version')";
const std::string kFloor =
    "() => window.webkit.messageHandlers.echo.postMessage({t: '0123456789abcdef0123456789abcdef', "
    "u: location.href, c: 'plugin:app|version', a: {}})";

gboolean echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "0.1.0");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

WebKitWebView* floor_view(const std::string& uri) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-with-reply-received::echo", G_CALLBACK(echo), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "echo", nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
  g_object_unref(ucm);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  return WEBKIT_WEB_VIEW(view);
}

bool loaded(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && !webkit_web_view_is_loading(view);
}

void add_times(const std::string& json, std::vector<double>& out) {
  // A flat array of numbers, as the JSON of the string the page returned.
  std::string text = json;
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '[' || c == ']' || c == ',' || c == '"'; }, ' ');
  std::size_t pos = 0;
  const char* p = text.c_str();
  char* end = nullptr;
  while (pos < text.size()) {
    double v = std::strtod(p + pos, &end);
    if (end == p + pos) break;
    out.push_back(v);
    pos = static_cast<std::size_t>(end - p);
  }
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  scenario::isolate_user_folders();
  static httplib::Server server;
  for (const char* path : {"/app", "/floor"})
    server.Get(path, [](const httplib::Request&, httplib::Response& res) { res.set_content(kPage, "text/html"); });
  if (!server.bind_to_port("127.0.0.1", 47615)) scenario::fail("port 47615 is taken (run inside unshare -n)");
  std::thread([] { server.listen_after_bind(); }).detach();

  platform::Builder builder;
  builder.setup([](platform::App& app) -> platform::Status {
    auto w = platform::WindowBuilder(app, "main", *platform::Url::parse("http://127.0.0.1:47615/app"))
                 .inner_size(800, 600)
                 .build();
    if (!w) return std::unexpected(w.error());
    auto ours = [app] {
      return dynamic_cast<platform::gtk::GtkRuntime&>(*app.shared()->backend).native_window("main")->page().view();
    };
    WebKitWebView* bare = floor_view("http://127.0.0.1:47615/floor");
    auto floor = [bare] { return bare; };
    static std::vector<double> ours_ms, floor_ms;
    auto* steps = new scenario::Steps;
    steps->then("loaded", [ours, bare] { return loaded(ours()) && loaded(bare); })
        .then("warm up ours", scenario::js_step(ours, measure_body(kOurs, 8), [](const std::string&) { return true; }))
        .then("warm up floor", scenario::js_step(floor, measure_body(kFloor, 8), [](const std::string&) { return true; }));
    for (int r = 0; r < kRounds; ++r) {
      steps->then("ours", scenario::js_step(ours, measure_body(kOurs, 40), [](const std::string& json) {
        add_times(json, ours_ms);
        return true;
      }));
      steps->then("floor", scenario::js_step(floor, measure_body(kFloor, 40), [](const std::string& json) {
        add_times(json, floor_ms);
        return true;
      }));
    }
    steps->start(300, [app] {
      double m = percentile(ours_ms, 0.5), f = percentile(floor_ms, 0.5);
      std::printf("page command round trip, %zu calls in %d alternating rounds (times per call, batches of 25):\n",
                  ours_ms.size() * 25, kRounds);
      std::printf("  invoke('plugin:app|version'):       median %.3f ms, p90 %.3f ms\n", m, percentile(ours_ms, 0.9));
      std::printf("  floor, bare message handler echo:   median %.3f ms, p90 %.3f ms\n", f,
                  percentile(floor_ms, 0.9));
      std::printf("  ratio to the floor: %.2f (target <= 1.25, %s)\n", f > 0 ? m / f : 0.0,
                  f > 0 && m <= 1.25 * f ? "met" : "MISSED");
      std::fflush(stdout);
      (void)app.exit(0);
    });
    return {};
  });
  auto app = builder.build(velvaro::generated_context(velvaro::make_asset_table()), {argv, argv + argc});
  if (!app) scenario::fail(app.error().message);
  platform::run(*app);
}
