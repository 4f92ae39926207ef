// A tiny driver for tests that run inside the real event loop: steps polled in order until each is
// done, a deadline for the whole run, and the process's exit code as the verdict.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace scenario {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

inline void expect(bool ok, const std::string& what) {
  if (!ok) fail(what);
  std::fprintf(stderr, "ok: %s\n", what.c_str());
}

// Steps return true once done; each is polled every 20 ms.
class Steps {
 public:
  using Step = std::function<bool()>;
  Steps& then(std::string name, Step step) {
    steps_.push_back({std::move(name), std::move(step)});
    return *this;
  }
  // Runs the steps, then `done`; fails after `deadline_s` seconds.
  void start(unsigned deadline_s, std::function<void()> done) {
    done_ = std::move(done);
    g_timeout_add(20, &Steps::tick, this);
    g_timeout_add_seconds(deadline_s, &Steps::deadline, this);
  }

 private:
  static gboolean tick(gpointer data) {
    auto* self = static_cast<Steps*>(data);
    while (self->next_ < self->steps_.size()) {
      if (!self->steps_[self->next_].second()) return G_SOURCE_CONTINUE;
      ++self->next_;
    }
    self->done_();
    return G_SOURCE_REMOVE;
  }
  static gboolean deadline(gpointer data) {
    auto* self = static_cast<Steps*>(data);
    fail("timed out in step: " +
         (self->next_ < self->steps_.size() ? self->steps_[self->next_].first : std::string("end")));
  }
  std::vector<std::pair<std::string, Step>> steps_;
  std::size_t next_ = 0;
  std::function<void()> done_;
};

// The JSON of what an async function body returns in the view's top document.
struct JsResult {
  bool started = false;
  bool done = false;
  std::string json;
};

inline void run_js(WebKitWebView* view, const std::string& body, std::shared_ptr<JsResult> out) {
  out->started = true;
  auto* holder = new std::shared_ptr<JsResult>(std::move(out));
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<JsResult>> result(static_cast<std::shared_ptr<JsResult>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
        if (value) {
          char* json = jsc_value_to_json(value, 0);
          (*result)->json = json ? json : "undefined";
          g_free(json);
          g_object_unref(value);
        } else {
          (*result)->json = std::string("error: ") + (error ? error->message : "?");
          g_clear_error(&error);
        }
        (*result)->done = true;
      },
      holder);
}

// A step that evaluates `body` once and then waits for its result, handing it to `check`.
inline Steps::Step js_step(std::function<WebKitWebView*()> view, std::string body,
                           std::function<bool(const std::string& json)> check) {
  auto result = std::make_shared<JsResult>();
  return [=]() mutable {
    if (!result->started) run_js(view(), body, result);
    if (!result->done) return false;
    if (check(result->json)) return true;
    *result = JsResult{};  // not yet: ask again
    return false;
  };
}

// A step that runs `work` once on a thread of its own (blocking D-Bus calls to this process's own
// objects need the loop free to answer) and is done when `work` has returned.
inline Steps::Step off_thread(std::function<void()> work) {
  auto state = std::make_shared<std::pair<bool, std::atomic<bool>>>(false, false);
  return [state, work]() {
    if (!state->first) {
      state->first = true;
      std::thread([state, work] {
        work();
        state->second = true;
      }).detach();
    }
    return state->second.load();
  };
}

// Points HOME and the XDG folders at a fresh temporary folder.
inline void isolate_user_folders() {
  char* base = g_dir_make_tmp("runtime-gtk-XXXXXX", nullptr);
  if (!base) fail("no temporary folder");
  std::string root = base;
  g_free(base);
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    std::string dir = root + "/" + var;
    g_mkdir_with_parents(dir.c_str(), 0700);
    g_setenv(var, dir.c_str(), TRUE);
  }
  g_setenv("HOME", root.c_str(), TRUE);
}

}  // namespace scenario
