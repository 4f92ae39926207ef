// What a native window and its web view need from the runtime that owns them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "runtime_backend.h"
#include "webview2_com.h"

namespace platform::win32 {

class WindowHost {
 public:
  // The core's receiver of page calls and window events; null before the loop runs.
  virtual detail::RuntimeEvents* events() = 0;
  virtual bool on_main_thread() const = 0;
  virtual void post(std::function<void()> work) = 0;
  // The native window is gone: the runtime forgets it (later, outside the window's own callback).
  virtual void window_gone(const std::string& label) = 0;
  virtual void window_closing(const std::string& label) = 0;
  // The application's handle of a window, for hooks that receive one; none before attach().
  virtual std::optional<Window> window_handle(const std::string& label) = 0;
  // The framework's page scripts, the page API object's first.
  virtual const std::vector<std::string_view>& page_scripts() const = 0;
  // An embedded asset by key ("/index.html").
  virtual std::optional<std::vector<std::uint8_t>> asset(std::string_view key) = 0;
  // The web view environment, created on first use: `ready` gets it, or null when it failed.
  virtual void with_environment(std::function<void(wv2::ICoreWebView2Environment*)> ready) = 0;
  // The browser behind the environment is gone: the next with_environment() creates a new one.
  virtual void environment_lost() = 0;

 protected:
  ~WindowHost() = default;
};

}  // namespace platform::win32
