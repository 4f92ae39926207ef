// RGBA images: 4 bytes per pixel (R, G, B, A; alpha not premultiplied), rows top to bottom.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// A view of constant image data built into the program (never copied until to_image()).
struct ImageRef {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;

  Image to_image() const { return Image{width, height, {rgba.begin(), rgba.end()}}; }
};

}  // namespace platform
