// What a native window needs from the runtime that owns it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "runtime_backend.h"

namespace platform::gtk {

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

 protected:
  ~WindowHost() = default;
};

}  // namespace platform::gtk
