// Icons (tray, window, taskbar overlay) from the framework's RGBA images.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/image.h"

namespace platform::win32 {

struct IconDeleter {
  void operator()(HICON icon) const {
    if (icon) DestroyIcon(icon);
  }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// Null for an empty image or one whose pixels do not match its size.
IconHandle icon_from_image(const Image& image);

}  // namespace platform::win32
