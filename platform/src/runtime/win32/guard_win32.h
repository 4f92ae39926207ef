// Window procedures and COM callbacks must not let an exception escape into the system's frames:
// each body runs through guarded(), which reports and swallows anything thrown.
#pragma once

#include <cstdio>
#include <exception>
#include <utility>

namespace platform::win32 {

template <class R, class F>
R guarded(const char* where, R fallback, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unknown exception\n", where);
  }
  return fallback;
}

template <class F>
void guarded(const char* where, F&& body) noexcept {
  guarded(where, 0, [&] {
    std::forward<F>(body)();
    return 0;
  });
}

}  // namespace platform::win32
