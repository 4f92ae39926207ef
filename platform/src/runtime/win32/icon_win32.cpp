#include "icon_win32.h"

#include <cstring>

namespace platform::win32 {

IconHandle icon_from_image(const Image& image) {
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  if (pixels == 0 || image.width > 4096 || image.height > 4096 || image.rgba.size() != pixels * 4) return nullptr;

  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(image.width);
  header.bV5Height = -static_cast<LONG>(image.height);  // rows top to bottom, as the image has them
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;

  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color || !bits) return nullptr;
  // Premultiplied BGRA, which icons with an alpha channel expect.
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &image.rgba[i * 4];
    unsigned a = p[3];
    out[i * 4 + 0] = static_cast<std::uint8_t>(p[2] * a / 255);
    out[i * 4 + 1] = static_cast<std::uint8_t>(p[1] * a / 255);
    out[i * 4 + 2] = static_cast<std::uint8_t>(p[0] * a / 255);
    out[i * 4 + 3] = static_cast<std::uint8_t>(a);
  }
  HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  DeleteObject(color);
  if (mask) DeleteObject(mask);
  return IconHandle(icon);
}

}  // namespace platform::win32
