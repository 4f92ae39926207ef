// The GTK runtime under a real display and session bus: one scenario per process, chosen by the first
// argument. The App is built as the program builds it (the loopback context variant), on this runtime.
#include <gtk/gtk.h>
#include <httplib.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "app_shared.h"
#include "fake_pointer.h"
#include "generated_context.h"
#include "platform/app.h"
#include "platform/local_origin.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "runtime_gtk.h"
#include "scenario.h"

using scenario::expect;
using scenario::fail;
using scenario::Steps;

namespace {

platform::gtk::GtkRuntime& runtime(const platform::App& app) {
  auto* rt = dynamic_cast<platform::gtk::GtkRuntime*>(app.shared()->backend.get());
  if (!rt) fail("the program does not run on the GTK runtime");
  return *rt;
}

WebKitWebView* main_view(const platform::App& app) {
  auto* w = runtime(app).native_window("main");
  if (!w) fail("window main is gone");
  return w->page().view();
}

GtkWindow* main_gtk_window(const platform::App& app) {
  return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(main_view(app))));
}

bool loaded(WebKitWebView* view, std::string_view prefix) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && std::string_view(uri).starts_with(prefix) && !webkit_web_view_is_loading(view);
}

std::atomic<int> g_dispatched{0};
std::map<std::string, int> g_menu_events;  // activations the menu listener saw, by item id

bool dispatch(const platform::App&, platform::Invoke& call) {
  if (call.command != "desktop_set_badge") return false;
  ++g_dispatched;
  call.responder.resolve("admitted");
  return true;
}

// ---- window: the frameless main window on the embedded start page

void window_scenario(platform::App& app, std::string screenshot) {
  auto built = platform::WindowBuilder(app, "main", platform::LocalPage{"index.html"})
                   .title("Velvaro")
                   .inner_size(1280, 800)
                   .min_inner_size(980, 640)
                   .center()
                   .decorations(false)
                   // The start page stays: its move to the server is not part of this test.
                   .on_navigation([](const platform::Url& url) { return url.scheme() == platform::kLocalScheme; })
                   .build();
  if (!built) fail("window: " + built.error().message);
  auto view = [app] { return main_view(app); };
  auto* steps = new Steps;
  steps->then("start page loaded from the local scheme",
              [app] { return loaded(main_view(app), "vxapp://localhost/index.html"); })
      .then("geometry", [app] {
        GtkWindow* win = main_gtk_window(app);
        if (!gtk_widget_get_mapped(GTK_WIDGET(win))) return false;
        expect(!gtk_window_get_decorated(win), "no decorations");
        GtkWidget* page = GTK_WIDGET(main_view(app));
        int w = gtk_widget_get_allocated_width(page), h = gtk_widget_get_allocated_height(page);
        if (w != 1280 || h != 800) return false;
        expect(true, "inner size 1280 x 800");
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(win)), &x, &y);
        GdkRectangle screen{};
        gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
        expect(std::abs(x - (screen.width - 1280) / 2) <= 1 && std::abs(y - (screen.height - 800) / 2) <= 1,
               "centered at " + std::to_string(x) + "," + std::to_string(y));
        return true;
      })
      .then("page content from the embedded asset",
            scenario::js_step(view, "return location.href + ' ' + document.documentElement.outerHTML.length;",
                              [](const std::string& json) {
                                expect(json.starts_with("\"vxapp://localhost/index.html "), "href " + json);
                                return true;
                              }))
      .then("the page API object and the services' interfaces",
            scenario::js_step(view,
                              "const d = window.__DESKTOP__; return [typeof d.invoke, d.window.getCurrent().label,"
                              " typeof d.event.listen, typeof d.autostart.enable, typeof d.deepLink.getCurrent,"
                              " typeof d.notification.sendNotification, typeof d.opener.openUrl,"
                              " typeof d.updater.check, typeof d.windowState.saveWindowState].join(' ');",
                              [](const std::string& json) {
                                expect(json == "\"function main function function function function function "
                                               "function function\"",
                                       "page API " + json);
                                return true;
                              }))
      .then("evaluate", [app] {
        auto s = platform::Window(app, "main").eval("window.__evaluated = 'reached';");
        expect(s.has_value(), "eval accepted");
        return true;
      })
      .then("evaluated script reached the page",
            scenario::js_step(view, "return window.__evaluated || null;",
                              [](const std::string& json) { return json == "\"reached\""; }))
      .then("invoke from the local page is refused",
            scenario::js_step(view,
                              "try { await window.__DESKTOP__.invoke('desktop_set_badge', {count: 1});"
                              " return 'admitted'; } catch (e) { return 'refused: ' + e; }",
                              [](const std::string& json) {
                                expect(json == "\"refused: command desktop_set_badge not allowed by the access table\"",
                                       "local invoke " + json);
                                expect(g_dispatched == 0, "nothing reached the dispatcher");
                                return true;
                              }))
      .then("the message is written without the page's toJSON; arguments that are not JSON reject at once",
            scenario::js_step(view,
                              "let bad = 'sent';"
                              " try { await window.__DESKTOP__.invoke('plugin:app|version', () => 1); }"
                              " catch (e) { bad = String(e).startsWith('the arguments of plugin:app|version cannot be sent')"
                              "   ? 'rejected' : String(e); }"
                              " const seen = []; Object.prototype.toJSON = function () {"
                              " seen.push(Object.keys(this).join()); return this; };"
                              " try { await window.__DESKTOP__.invoke('plugin:app|version', {x: 1}); } catch (e) {}"
                              " delete Object.prototype.toJSON; return seen.join('|') + ' ' + bad;",
                              [](const std::string& json) {
                                expect(json == "\"x rejected\"", "toJSON saw only the arguments: " + json);
                                return true;
                              }))
      .then("overlay badge, attention and zoom", [app] {
        platform::Window main(app, "main");
        GtkWindow* win = main_gtk_window(app);
        GdkPixbuf* plain = gtk_window_get_icon(win);
        platform::Image badge{96, 96, std::vector<std::uint8_t>(96 * 96 * 4, 0)};
        for (std::size_t i = 0; i < badge.rgba.size(); i += 4) badge.rgba[i] = badge.rgba[i + 3] = 255;
        expect(main.set_overlay_icon(badge).has_value(), "overlay accepted");
        GdkPixbuf* badged = gtk_window_get_icon(win);
        expect(badged && badged != plain, "the window icon carries the badge");
        // Bottom right is the badge's red, top left still the plain icon.
        int n = gdk_pixbuf_get_n_channels(badged), stride = gdk_pixbuf_get_rowstride(badged);
        int size = gdk_pixbuf_get_width(badged);
        const guchar* px = gdk_pixbuf_read_pixels(badged);
        const guchar* corner = px + (size - 2) * stride + (size - 2) * n;
        expect(corner[0] == 255 && corner[1] == 0 && corner[2] == 0, "badge at the bottom right");
        expect(main.set_overlay_icon(std::nullopt).has_value() && gtk_window_get_icon(win) == plain,
               "removing the badge restores the plain icon");
        platform::Image broken{96, 96, std::vector<std::uint8_t>(10)};
        expect(!main.set_overlay_icon(broken).has_value(), "an image whose pixels do not match is refused");
        expect(main.request_user_attention(platform::AttentionKind::Informational).has_value() &&
                   gtk_window_get_urgency_hint(win),
               "attention request sets the urgency hint");
        expect(main.set_zoom(1.25).has_value() &&
                   std::abs(webkit_web_view_get_zoom_level(main_view(app)) - 1.25) < 1e-9,
               "zoom 125 %");
        (void)main.set_zoom(1.0);
        expect(!main.start_dragging().has_value(), "no drag without a held button");
        return true;
      })
      .then("a popup menu over the window", [app] {
        auto plain = platform::make_menu_item(app, "popup-plain", "Kopieren", true);
        auto check = platform::make_check_menu_item(app, "popup-check", "Zeilenumbruch", true, false);
        auto menu = platform::make_menu(app, {*plain, *platform::make_separator(app), *check});
        expect(runtime(app).popup_menu("main", *menu).has_value(), "popup accepted");
        GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(main_view(app)));
        expect(menus != nullptr && gtk_widget_get_visible(GTK_WIDGET(g_list_last(menus)->data)),
               "menu shown over the web view");
        GList* items = gtk_container_get_children(GTK_CONTAINER(g_list_last(menus)->data));
        expect(g_list_length(items) == 3, "three entries");
        gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 0)));
        gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 2)));
        g_list_free(items);
        expect(g_menu_events["popup-plain"] == 1 && g_menu_events["popup-check"] == 1,
               "each activation reached the menu listener once");
        expect(check->is_checked().value_or(false), "the check item follows its mark");
        gtk_menu_popdown(GTK_MENU(g_list_last(menus)->data));
        return true;
      })
      .then("first paint", [] {
        static int polls = 0;
        return ++polls > 25;
      })
      .then("screenshot", [app, screenshot] {
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(main_gtk_window(app)));
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
        expect(shot && gdk_pixbuf_save(shot, screenshot.c_str(), "png", nullptr, nullptr), "screenshot " + screenshot);
        g_object_unref(shot);
        gtk_window_resize(main_gtk_window(app), 600, 400);
        return true;
      })
      .then("cannot be made smaller than the minimum", [app] {
        GtkWidget* page = GTK_WIDGET(main_view(app));
        static int polls = 0;
        if (++polls < 15) return false;  // give the resize time to land
        int w = gtk_widget_get_allocated_width(page), h = gtk_widget_get_allocated_height(page);
        expect(w >= 980 && h >= 640, "after shrinking " + std::to_string(w) + " x " + std::to_string(h));
        return true;
      });
  steps->start(60, [app] { (void)app.exit(0); });
}

// ---- iframe: an admitted page, and a frame of another origin inside it

constexpr const char* kTopPage = R"(<!doctype html><title>top</title>
<script>window.addEventListener('message', function (e) { window.__frameResult = e.data; });</script>
<iframe src="http://127.0.0.1:FRAME_PORT/frame"></iframe>)";

constexpr const char* kFramePage = R"(<!doctype html><script>
(async function () {
  const r = {};
  try { r.parent = typeof window.parent.__DESKTOP__; } catch (e) { r.parent = 'blocked'; }
  r.own = typeof window.__DESKTOP__;
  try {
    const h = window.webkit.messageHandlers.__desktop_bridge;
    r.direct = await h.postMessage({t: 'guess', u: 'http://127.0.0.1:47615/app', c: 'desktop_set_badge', a: {count: 2}});
  } catch (e) { r.direct = 'error: ' + e; }
  window.parent.postMessage(JSON.stringify(r), '*');
})();
</script>)";

// The granted origin's fixed port can stay blocked for a while by the connections of the test that
// ran before (TIME-WAIT): try again for up to a minute.
bool bind_granted_port(httplib::Server& server) {
  // SO_REUSEADDR (not only SO_REUSEPORT, the library's default) so that the connections this server
  // leaves in TIME-WAIT do not block the next test's server on the same port.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  for (int attempt = 0; attempt < 240; ++attempt) {
    if (server.bind_to_port("127.0.0.1", 47615)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

void iframe_scenario(platform::App& app) {
  static httplib::Server top, frame;
  int frame_port = frame.bind_to_any_port("127.0.0.1");
  if (frame_port <= 0 || !bind_granted_port(top)) fail("cannot listen on the loopback ports");
  std::string top_page = kTopPage;
  top_page.replace(top_page.find("FRAME_PORT"), 10, std::to_string(frame_port));
  top.Get("/app", [top_page](const httplib::Request&, httplib::Response& res) { res.set_content(top_page, "text/html"); });
  frame.Get("/frame", [](const httplib::Request&, httplib::Response& res) { res.set_content(kFramePage, "text/html"); });
  std::thread([] { top.listen_after_bind(); }).detach();
  std::thread([] { frame.listen_after_bind(); }).detach();

  auto url = platform::Url::parse("http://127.0.0.1:47615/app");
  auto built = platform::WindowBuilder(app, "main", *url).title("Velvaro").inner_size(800, 600).build();
  if (!built) fail("window: " + built.error().message);
  auto view = [app] { return main_view(app); };
  auto* steps = new Steps;
  steps->then("admitted page loaded", [app] { return loaded(main_view(app), "http://127.0.0.1:47615/app"); })
      .then("the frame reported", scenario::js_step(view, "return window.__frameResult || null;",
                                                    [](const std::string& json) {
                                                      if (json == "null") return false;
                                                      auto r = platform::Json::parse(platform::Json::parse(json).get<std::string>());
                                                      expect(r["parent"] == "blocked", "frame cannot reach the parent's page API");
                                                      expect(r["own"] == "undefined", "frame has no page API object");
                                                      expect(r["direct"].is_object() && r["direct"]["ok"] == false &&
                                                                 r["direct"]["value"] ==
                                                                     "command desktop_set_badge not allowed by the access table",
                                                             "frame's own post refused: " + r.dump());
                                                      expect(g_dispatched == 0, "nothing reached the dispatcher");
                                                      return true;
                                                    }))
      .then("the same command from the top document is admitted",
            scenario::js_step(view,
                              "try { return await window.__DESKTOP__.invoke('desktop_set_badge', {count: 1}); }"
                              " catch (e) { return 'refused: ' + e; }",
                              [](const std::string& json) {
                                expect(json == "\"admitted\"", "top invoke " + json);
                                expect(g_dispatched == 1, "the dispatcher saw it once");
                                return true;
                              }))
      .then("arguments that cannot be sent reject at once",
            scenario::js_step(view,
                              "const cyclic = {}; cyclic.self = cyclic;"
                              "const values = [function () {}, Symbol('s'), 10n, cyclic,"
                              " new Proxy({}, {ownKeys() { throw new Error('no keys'); }})];"
                              "let deep = 1; for (let i = 0; i < 30000; i++) deep = [deep]; values.push(deep);"
                              "const out = [];"
                              "for (const v of values) {"
                              "  const late = new Promise((resolve) => setTimeout(() => resolve('unsettled'), 2000));"
                              "  out.push(await Promise.race([window.__DESKTOP__.invoke('desktop_set_badge', {v: v})"
                              "    .then(() => 'resolved', (e) => String(e)), late]));"
                              "}"
                              "return out;",
                              [](const std::string& json) {
                                const std::string p = "the arguments of desktop_set_badge cannot be sent: ";
                                auto expected = platform::Json::array(
                                    {p + "a function at args.v", p + "a Symbol at args.v", p + "a BigInt at args.v",
                                     p + "a cyclic reference at args.v.self",
                                     p + "a value whose reading threw (Error: no keys) at args.v",
                                     p + "nesting deeper than 1000 levels at args.v" + [] {
                                       std::string path;
                                       for (int i = 0; i < 999; ++i) path += "[0]";
                                       return path;
                                     }()});
                                expect(platform::Json::parse(json) == expected, "rejections " + json.substr(0, 600));
                                expect(g_dispatched == 1, "none reached the dispatcher");
                                return true;
                              }))
      .then("a page listener",
            scenario::js_step(view,
                              "window.__pings = [];"
                              "window.__unlisten = await window.__DESKTOP__.event.listen('ping',"
                              " function (e) { window.__pings.push(e.payload); });"
                              "return 'listening';",
                              [app](const std::string& json) {
                                expect(json == "\"listening\"", "listen " + json);
                                expect(app.emit("ping", platform::Json{{"n", 1}}).has_value(), "emit");
                                return true;
                              }))
      .then("receives the event", scenario::js_step(view, "return JSON.stringify(window.__pings);",
                                                    [](const std::string& json) { return json == "\"[{\\\"n\\\":1}]\""; }))
      .then("unlisten", scenario::js_step(view, "await window.__unlisten(); return 'off';", [app](const std::string& json) {
              expect(json == "\"off\"", "unlisten " + json);
              (void)app.emit("ping", platform::Json{{"n", 2}});
              return true;
            }))
      .then("no event after unlisten", [] {
        static int polls = 0;
        return ++polls > 10;
      })
      .then("still one delivery", scenario::js_step(view, "return window.__pings.length;", [](const std::string& json) {
              expect(json == "1", "pings after unlisten " + json);
              return true;
            }));
  steps->start(60, [app] { (void)app.exit(0); });
}

// ---- drag: a real press on a drag region of an admitted page moves the window

void drag_scenario(platform::App& app) {
  static httplib::Server server;
  if (!bind_granted_port(server)) fail("cannot listen on 127.0.0.1:47615");
  server.Get("/app", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><body style='margin:0'>"
                    "<div data-desktop-drag-region style='height:40px;background:#ccc'></div>"
                    "<div id=content data-desktop-drag-region=no style='height:200px'></div></body>",
                    "text/html");
  });
  std::thread([] { server.listen_after_bind(); }).detach();
  auto built = platform::WindowBuilder(app, "main", *platform::Url::parse("http://127.0.0.1:47615/app"))
                   .inner_size(800, 600)
                   .center()
                   .decorations(false)
                   .build();
  if (!built) fail("window: " + built.error().message);

  struct Pos {
    int x = 0, y = 0;
  };
  auto* start = new Pos;
  auto origin = [app] {
    Pos p;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(main_gtk_window(app))), &p.x, &p.y);
    return p;
  };
  auto wait = [](int polls) {
    auto n = std::make_shared<int>(0);
    return [n, polls] { return ++*n > polls; };
  };
  auto* steps = new Steps;
  steps->then("page loaded", [app] { return loaded(main_view(app), "http://127.0.0.1:47615/app"); })
      .then("settled", wait(10))
      .then("press outside the drag region", [=] {
        *start = origin();
        scenario::pointer_move(start->x + 100, start->y + 100);
        scenario::pointer_button(true);
        scenario::pointer_move(start->x + 150, start->y + 130);
        scenario::pointer_button(false);
        return true;
      })
      .then("settled", wait(15))
      .then("the window stayed", [=] {
        Pos p = origin();
        expect(p.x == start->x && p.y == start->y, "no drag from page content");
        return true;
      })
      .then("press on the drag region", [=] {
        scenario::pointer_move(start->x + 100, start->y + 10);
        scenario::pointer_button(true);
        return true;
      })
      .then("the drag starts", wait(15))
      .then("move and release", [=] {
        for (int i = 1; i <= 10; ++i) scenario::pointer_move(start->x + 100 + 20 * i, start->y + 10 + 10 * i);
        scenario::pointer_button(false);
        return true;
      })
      .then("the window followed the pointer", [=] {
        Pos p = origin();
        if (p.x == start->x && p.y == start->y) return false;
        expect(std::abs(p.x - (start->x + 200)) <= 2 && std::abs(p.y - (start->y + 100)) <= 2,
               "moved from " + std::to_string(start->x) + "," + std::to_string(start->y) + " to " +
                   std::to_string(p.x) + "," + std::to_string(p.y));
        return true;
      });
  // Closing the last window ends the loop with 0; otherwise the deadline fails the run.
  steps->start(60, [app] {
    expect(platform::Window(app, "main").close().has_value(), "close accepted");
  });
}

// ---- hooks: navigation, new-window requests and downloads of an admitted page

struct HookLog {
  std::vector<std::string> navigations, new_windows;
  std::vector<std::string> requested;  // url -> proposed file name
  std::vector<std::pair<bool, std::string>> finished;  // success, path
  std::filesystem::path folder;
};
HookLog g_hooks;

std::string read_text(const std::filesystem::path& path) {
  gchar* data = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(path.c_str(), &data, &size, nullptr)) return "<unreadable>";
  std::string text(data, size);
  g_free(data);
  return text;
}

void hooks_scenario(platform::App& app) {
  static httplib::Server server;
  if (!bind_granted_port(server)) fail("cannot listen on 127.0.0.1:47615");
  server.Get("/app", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><a id=out href='https://elsewhere.invalid/x' target='_blank'>out</a>", "text/html");
  });
  server.Get(R"(/files/(.*))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Content-Disposition", "attachment; filename=\"../../server-picked.txt\"");
    res.set_content("new content " + req.matches[1].str(), "application/octet-stream");
  });
  std::thread([] { server.listen_after_bind(); }).detach();

  char* dir = g_dir_make_tmp("runtime-downloads-XXXXXX", nullptr);
  g_hooks.folder = dir;
  g_free(dir);
  { std::ofstream(g_hooks.folder / "taken.txt") << "old content"; }

  auto built =
      platform::WindowBuilder(app, "main", *platform::Url::parse("http://127.0.0.1:47615/app"))
          .inner_size(800, 600)
          .on_navigation([](const platform::Url& url) {
            g_hooks.navigations.push_back(url.href());
            return url.host() == "127.0.0.1";
          })
          .on_new_window([](const platform::Url& url) { g_hooks.new_windows.push_back(url.href()); })
          .on_download([](const platform::Window& w, platform::DownloadEvent& event) {
            if (w.label() != "main") fail("download hook got window " + w.label());
            if (auto* req = std::get_if<platform::DownloadRequested>(&event)) {
              g_hooks.requested.push_back(req->url.href() + " -> " + req->destination.filename().string());
              // The name comes from the URL's last segment; "taken.txt" already exists.
              req->destination = g_hooks.folder / req->url.path_segments().back();
              return true;
            }
            auto& done = std::get<platform::DownloadFinished>(event);
            g_hooks.finished.emplace_back(done.success, done.path ? done.path->filename().string() : "");
            return true;
          })
          .build();
  if (!built) fail("window: " + built.error().message);
  auto view = [app] { return main_view(app); };
  auto* steps = new Steps;
  steps->then("page loaded", [app] { return loaded(main_view(app), "http://127.0.0.1:47615/app"); })
      .then("refused navigation", scenario::js_step(view, "location.href = 'https://elsewhere.invalid/nav'; return 1;",
                                                    [](const std::string&) { return true; }))
      .then("the hook refused it and the page stayed", [app] {
        if (g_hooks.navigations.empty() || g_hooks.navigations.back() != "https://elsewhere.invalid/nav") return false;
        expect(std::string(webkit_web_view_get_uri(main_view(app))) == "http://127.0.0.1:47615/app", "page stayed");
        return true;
      })
      .then("a _blank link", scenario::js_step(view, "document.getElementById('out').click(); return 1;",
                                               [](const std::string&) { return true; }))
      .then("reaches the new-window hook, no window", [app] {
        if (g_hooks.new_windows.empty()) return false;
        expect(g_hooks.new_windows == std::vector<std::string>{"https://elsewhere.invalid/x"}, "new-window hook once");
        expect(gtk_window_list_toplevels() != nullptr && g_list_length(gtk_window_list_toplevels()) == 1,
               "still one window");
        return true;
      })
      .then("download onto an existing file",
            scenario::js_step(view, "location.href = '/files/taken.txt'; return 1;",
                              [](const std::string&) { return true; }))
      .then("it fails and the file is untouched", [] {
        if (g_hooks.finished.empty()) return false;
        expect(g_hooks.requested.size() == 1 && g_hooks.requested[0].ends_with(" -> server-picked.txt"),
               "proposed a plain file name: " + g_hooks.requested[0]);
        expect(!g_hooks.finished[0].first, "reported as failed");
        expect(read_text(g_hooks.folder / "taken.txt") == "old content", "existing file kept");
        return true;
      })
      .then("download to a free name", scenario::js_step(view, "location.href = '/files/fresh.txt'; return 1;",
                                                         [](const std::string&) { return true; }))
      .then("it lands there", [] {
        if (g_hooks.finished.size() < 2) return false;
        expect(g_hooks.finished[1] == std::pair<bool, std::string>{true, "fresh.txt"}, "reported as finished");
        expect(read_text(g_hooks.folder / "fresh.txt") == "new content fresh.txt", "content written");
        return true;
      });
  steps->start(60, [app] { (void)app.exit(0); });
}

// ---- restart: the framework's clean-up, the same executable again with the same arguments, exit 0

void restart_scenario(platform::App& app, const std::string& marker) {
  if (!std::filesystem::exists(marker)) {
    std::ofstream(marker) << "first";
    app.restart();
  }
  std::ofstream(marker) << "second " + app.args().at(1) + " " + app.args().at(2);
  (void)app.exit(0);
}

// ---- tray without a session bus: the item keeps its state and nothing fails

void tray_without_bus_scenario(platform::App& app) {
  auto item = platform::make_menu_item(app, "open", "Öffnen", true);
  auto menu = item ? platform::make_menu(app, {*item}) : platform::Result<platform::Menu>(platform::fail("item"));
  if (!menu) fail("menu");
  auto tray = platform::TrayIconBuilder("main-tray").tooltip("Velvaro").menu(*menu).build(app);
  expect(tray.has_value(), "tray built without a bus");
  expect(tray->set_tooltip(std::string("Velvaro – 1 ungelesen")).has_value(), "tooltip set");
  expect(tray->set_icon(app.context().default_window_icon->to_image()).has_value(), "icon set");
  expect(item->set_text("Anzeigen").has_value(), "item text set");
  (void)app.exit(0);
}

// ---- tray: a test peer acting as the tray host

struct Host {
  GDBusConnection* bus = nullptr;
  std::string item;  // the service the item registered with
  int left_releases = 0;
  int other_tray_events = 0;
};
Host g_host;

GVariant* call(const std::string& dest, const std::string& path, const char* iface, const char* method,
               GVariant* params) {
  GError* error = nullptr;
  GVariant* r = g_dbus_connection_call_sync(g_host.bus, dest.c_str(), path.c_str(), iface, method, params, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!r) fail(std::string(method) + ": " + (error ? error->message : "?"));
  return r;
}

GVariant* item_property(const char* name) {
  GVariant* r = call(g_host.item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
  GVariant* inner = nullptr;
  g_variant_get(r, "(v)", &inner);
  g_variant_unref(r);
  return inner;
}

void start_watcher() {
  static const char* xml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  </interface></node>)";
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
  static const GDBusInterfaceVTable vtable{
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
         GDBusMethodInvocation* inv, gpointer) {
        if (std::string(method) == "RegisterStatusNotifierItem") {
          const char* service = nullptr;
          g_variant_get(params, "(&s)", &service);
          g_host.item = service;
        }
        g_dbus_method_invocation_return_value(inv, nullptr);
      },
      nullptr, nullptr, {}};
  g_dbus_connection_register_object(g_host.bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  g_bus_own_name_on_connection(g_host.bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                               nullptr, nullptr, nullptr);
}

void tray_scenario(platform::App& app) {
  auto open = platform::make_menu_item(app, "open", "Öffnen", true);
  auto autostart = platform::make_check_menu_item(app, "autostart", "Automatisch starten", true, false);
  auto sep = platform::make_separator(app);
  if (!open || !autostart || !sep) fail("menu items");
  auto menu = platform::make_menu(app, {*open, *sep, *autostart});
  if (!menu) fail("menu");
  auto tray = platform::TrayIconBuilder("main-tray")
                  .tooltip("Velvaro")
                  .menu(*menu)
                  .show_menu_on_left_click(false)
                  .icon(app.context().default_window_icon->to_image())
                  .on_tray_icon_event([](const platform::App&, const platform::TrayIconEvent& e) {
                    if (e.kind == platform::TrayIconEvent::Kind::Click && e.button == platform::MouseButton::Left &&
                        e.state == platform::ButtonState::Up)
                      ++g_host.left_releases;
                    else
                      ++g_host.other_tray_events;
                  })
                  .build(app);
  if (!tray) fail("tray: " + tray.error().message);
  // No host yet: the item waits; a later tooltip is what the host must read.
  (void)tray->set_tooltip(std::string("Velvaro – 3 ungelesen"));

  GError* error = nullptr;
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  g_host.bus = g_dbus_connection_new_for_address_sync(
      address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!g_host.bus) fail("peer connection");

  auto* steps = new Steps;
  std::string* menu_path = new std::string;
  auto* ids = new std::map<std::string, int>;
  steps->then("host appears", [] {
          start_watcher();
          return true;
        })
      .then("item registers with the host", [] { return !g_host.item.empty(); })
      .then("the host reads the item and clicks its menu", scenario::off_thread([menu_path, ids] {
        GVariant* tip = item_property("ToolTip");
        const char* title = nullptr;
        g_variant_get_child(tip, 2, "&s", &title);
        expect(std::string(title) == "Velvaro – 3 ungelesen", std::string("tooltip ") + title);
        g_variant_unref(tip);
        GVariant* pix = item_property("IconPixmap");
        gint32 w = 0, h = 0;
        GVariant* first = g_variant_get_child_value(pix, 0);
        g_variant_get_child(first, 0, "i", &w);
        g_variant_get_child(first, 1, "i", &h);
        expect(w == 32 && h == 32, "icon pixmap 32 x 32");
        g_variant_unref(first);
        g_variant_unref(pix);

        GVariant* m = item_property("Menu");
        *menu_path = g_variant_get_string(m, nullptr);
        g_variant_unref(m);
        GVariant* layout = call(g_host.item, *menu_path, "com.canonical.dbusmenu", "GetLayout",
                                g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        GVariant* root = g_variant_get_child_value(layout, 1);
        GVariant* children = g_variant_get_child_value(root, 2);
        std::string seen;
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
          GVariant* boxed = g_variant_get_child_value(children, i);
          GVariant* child = g_variant_get_variant(boxed);
          gint32 id = 0;
          g_variant_get_child(child, 0, "i", &id);
          GVariant* props = g_variant_get_child_value(child, 1);
          const char* label = nullptr;
          const char* type = nullptr;
          gint32 toggle = -1;
          g_variant_lookup(props, "label", "&s", &label);
          g_variant_lookup(props, "type", "&s", &type);
          g_variant_lookup(props, "toggle-state", "i", &toggle);
          std::string name = label ? label : (type ? type : "?");
          (*ids)[name] = id;
          seen += name + (toggle >= 0 ? "[" + std::to_string(toggle) + "]" : "") + ";";
          g_variant_unref(props);
          g_variant_unref(child);
          g_variant_unref(boxed);
        }
        expect(seen == "Öffnen;separator;Automatisch starten[0];", "menu " + seen);
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(layout);

        g_variant_unref(call(g_host.item, *menu_path, "com.canonical.dbusmenu", "Event",
                             g_variant_new("(isvu)", (*ids)["Öffnen"], "clicked", g_variant_new_int32(0), 0u)));
        g_variant_unref(call(g_host.item, *menu_path, "com.canonical.dbusmenu", "Event",
                             g_variant_new("(isvu)", (*ids)["Automatisch starten"], "clicked",
                                           g_variant_new_int32(0), 0u)));
      }))
      .then("each click reached the menu listener once", [app] {
        static int polls = 0;
        if (++polls < 10) return false;
        expect(g_menu_events["open"] == 1, "open once");
        expect(g_menu_events["autostart"] == 1, "autostart once");
        return true;
      })
      .then("the check mark follows the click", scenario::off_thread([menu_path, ids] {
        GVariant* r = call(g_host.item, *menu_path, "com.canonical.dbusmenu", "GetProperty",
                           g_variant_new("(is)", (*ids)["Automatisch starten"], "toggle-state"));
        GVariant* v = nullptr;
        g_variant_get(r, "(v)", &v);
        expect(g_variant_get_int32(v) == 1, "checked after the click");
        g_variant_unref(v);
        g_variant_unref(r);
        g_variant_unref(call(g_host.item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                             g_variant_new("(ii)", 10, 10)));
      }))
      .then("left button released reached the tray listener", [] {
        if (g_host.left_releases == 0) return false;
        expect(g_host.left_releases == 1 && g_host.other_tray_events == 0, "one left release");
        return true;
      })
      .then("items changed from another thread reach the host",
            scenario::off_thread([menu_path, ids, item = *open, check = *autostart] {
              (void)item.set_text("Anzeigen");
              (void)item.set_enabled(false);
              (void)check.set_checked(false);
              auto property = [&](const char* label, const char* name) {
                GVariant* r = call(g_host.item, *menu_path, "com.canonical.dbusmenu", "GetProperty",
                                   g_variant_new("(is)", (*ids)[label], name));
                GVariant* v = nullptr;
                g_variant_get(r, "(v)", &v);
                g_variant_unref(r);
                return v;
              };
              for (int i = 0; i < 100; ++i) {
                GVariant* text = property("Öffnen", "label");
                GVariant* enabled = property("Öffnen", "enabled");
                GVariant* toggle = property("Automatisch starten", "toggle-state");
                bool done = std::string(g_variant_get_string(text, nullptr)) == "Anzeigen" &&
                            !g_variant_get_boolean(enabled) && g_variant_get_int32(toggle) == 0;
                g_variant_unref(text);
                g_variant_unref(enabled);
                g_variant_unref(toggle);
                if (done) {
                  expect(true, "text, enabled state and check mark updated");
                  // A disabled item's click is not an activation.
                  g_variant_unref(call(g_host.item, *menu_path, "com.canonical.dbusmenu", "Event",
                                       g_variant_new("(isvu)", (*ids)["Öffnen"], "clicked", g_variant_new_int32(0), 0u)));
                  return;
                }
                g_usleep(20000);
              }
              fail("menu item updates did not reach the host");
            }))
      .then("the disabled item stays silent", [] {
        static int polls = 0;
        if (++polls < 10) return false;
        expect(g_menu_events["open"] == 1, "no activation of a disabled item");
        return true;
      })
      .then("a title and a hidden state are set", [app] {
        auto& backend = *app.shared()->backend;
        expect(backend.set_tray_title("main-tray", std::string("Velvaro 3")).has_value(), "title set");
        expect(backend.set_tray_visible("main-tray", false).has_value(), "hidden");
        return true;
      })
      .then("the host reads the title, the label and the passive status", scenario::off_thread([] {
        auto text = [](const char* name) {
          GVariant* v = item_property(name);
          std::string out = g_variant_get_string(v, nullptr);
          g_variant_unref(v);
          return out;
        };
        expect(text("Title") == "Velvaro 3", "title " + text("Title"));
        expect(text("XAyatanaLabel") == "Velvaro 3", "label " + text("XAyatanaLabel"));
        expect(text("Status") == "Passive", "status " + text("Status"));
      }))
      .then("the item is removed", [app] {
        expect(app.shared()->backend->remove_tray("main-tray").has_value(), "removed");
        expect(!app.shared()->backend->has_tray("main-tray"), "gone from the runtime");
        return true;
      })
      .then("the host no longer finds the item", scenario::off_thread([] {
        for (int i = 0; i < 100; ++i) {
          GVariant* r = g_dbus_connection_call_sync(
              g_host.bus, g_host.item.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
              g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Status"), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
              nullptr, nullptr);
          if (!r) return expect(true, "item gone from the bus");
          g_variant_unref(r);
          g_usleep(20000);
        }
        fail("the removed item still answers");
      }));
  steps->start(30, [app] { (void)app.exit(0); });
}

}  // namespace

int main(int argc, char** argv) {
  std::string which = argc > 1 ? argv[1] : "";
  std::string screenshot = argc > 2 ? argv[2] : "runtime_window.png";  // or the restart marker
  scenario::isolate_user_folders();

  platform::Builder builder;
  builder.set_dispatcher(dispatch);
  builder.on_menu_event([](const platform::App&, const platform::MenuEvent& e) { ++g_menu_events[e.id]; });
  builder.setup([which, screenshot](platform::App& app) -> platform::Status {
    if (which == "window")
      window_scenario(app, screenshot);
    else if (which == "iframe")
      iframe_scenario(app);
    else if (which == "restart")
      restart_scenario(app, screenshot);
    else if (which == "drag")
      drag_scenario(app);
    else if (which == "hooks")
      hooks_scenario(app);
    else if (which == "tray-without-bus")
      tray_without_bus_scenario(app);
    else if (which == "tray")
      tray_scenario(app);
    else
      return platform::fail("unknown scenario: " + which);
    return {};
  });
  auto app = builder.build(velvaro::generated_context(velvaro::make_asset_table()), {argv, argv + argc});
  if (!app) fail("build: " + app.error().message);
  platform::run(*app);
}
