// C callbacks from GLib must not let an exception escape into C frames: each one runs its body
// through guarded(), which reports and swallows anything thrown.
#pragma once

#include <glib.h>

#include <exception>
#include <utility>

namespace platform::gtk {

template <class R, class F>
R guarded(const char* where, R fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception& e) {
    g_warning("%s: %s", where, e.what());
  } catch (...) {
    g_warning("%s: unknown exception", where);
  }
  return fallback;
}

template <class F>
void guarded(const char* where, F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (const std::exception& e) {
    g_warning("%s: %s", where, e.what());
  } catch (...) {
    g_warning("%s: unknown exception", where);
  }
}

}  // namespace platform::gtk
