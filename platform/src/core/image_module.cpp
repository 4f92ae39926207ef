// The page's image module ("plugin:image|…"): RGBA images that a page holds by resource id.
//   new {rgba: [byte, …], width, height} -> rid; from_bytes {bytes: [byte, …]} (or a byte payload)
//   -> rid, a PNG or ICO file decoded by the runtime; from_path {path} -> rid, the same from a file,
//   for the framework's own local pages only (a remote page does not read this computer's files);
//   rgba {rid} -> [byte, …]; size {rid} -> {width, height}
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "page_module.h"

namespace platform::detail {
namespace {

// Larger images than any icon or page graphic needs are refused before their pixels are copied.
constexpr std::uint64_t kMaxSide = 8192;
constexpr std::uintmax_t kMaxFileBytes = 32u << 20;

std::optional<std::vector<std::uint8_t>> byte_list(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(value.size());
  for (const auto& b : value) {
    auto byte = as_id(b);
    if (!byte || *byte > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(*byte));
  }
  return out;
}

Result<Image> from_rgba(const Json& value) {
  auto width = id_arg(value, "width");
  auto height = id_arg(value, "height");
  if (!width || !height || *width == 0 || *height == 0 || *width > kMaxSide || *height > kMaxSide)
    return fail("an image needs a `width` and `height` from 1 to " + std::to_string(kMaxSide));
  auto rgba = value.contains("rgba") ? byte_list(value["rgba"]) : std::nullopt;
  if (!rgba) return fail("an image needs `rgba`, a list of bytes");
  if (rgba->size() != *width * *height * 4)
    return fail("the image's rgba holds " + std::to_string(rgba->size()) + " bytes, not width × height × 4");
  return Image{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height), std::move(*rgba)};
}

Result<Image> from_file(const ModuleCall& c, const std::string& path) {
  if (!c.call.caller.origin.local) return fail("a remote page may not read files of this computer");
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail("cannot read the image file " + path + ": " + ec.message());
  if (size > kMaxFileBytes) return fail("the image file " + path + " is too large");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return fail("cannot read the image file " + path);
  return c.backend().decode_image(bytes);
}

void answer_rid(const ModuleCall& c, Result<Image> image) {
  if (!image) return c.reject(image.error().message);
  c.resolve(add_page_resource(*c.shared, std::move(*image)));
}

void create(const ModuleCall& c) {
  answer_rid(c, from_rgba(c.args));
}

void from_bytes(const ModuleCall& c) {
  if (const auto* raw = std::get_if<Bytes>(&c.call.args))
    return answer_rid(c, c.backend().decode_image(*raw));
  auto bytes = c.args.contains("bytes") ? byte_list(c.args["bytes"]) : std::nullopt;
  if (!bytes) return c.reject_op("needs `bytes`, the image file's bytes");
  answer_rid(c, c.backend().decode_image(*bytes));
}

void from_path(const ModuleCall& c) {
  auto path = text_arg(c.args, "path");
  if (!path) return c.reject_op("needs `path`, a text");
  answer_rid(c, from_file(c, *path));
}

const Image* image_of(const ModuleCall& c) {
  auto rid = id_arg(c.args, "rid");
  const Image* image = rid ? page_resource<Image>(*c.shared, *rid) : nullptr;
  if (!image)
    c.reject_op(rid ? "found no image resource " + std::to_string(*rid) : "needs a resource id `rid`");
  return image;
}

void rgba(const ModuleCall& c) {
  if (const auto* image = image_of(c)) c.resolve(image->rgba);
}

void size(const ModuleCall& c) {
  if (const auto* image = image_of(c)) c.resolve(Json{{"width", image->width}, {"height", image->height}});
}

constexpr std::array kImageOperations = {
    Operation{"from_bytes", from_bytes},
    Operation{"from_path", from_path},
    Operation{"new", create},
    Operation{"rgba", rgba},
    Operation{"size", size},
};

}  // namespace

Result<Image> image_from_arg(const ModuleCall& c, const Json& value) {
  if (auto rid = as_id(value)) {
    if (const auto* image = page_resource<Image>(*c.shared, *rid)) return *image;
    return fail("found no image resource " + value.dump());
  }
  if (value.is_string()) return from_file(c, value.get<std::string>());
  if (value.is_object()) return from_rgba(value);
  if (auto bytes = byte_list(value)) return c.backend().decode_image(*bytes);
  return fail("an image is a resource id, the bytes of a PNG or ICO file, {rgba, width, height} or a path");
}

void handle_image_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call) {
  run_operation(kImageOperations, shared, "image", op, call);
}

}  // namespace platform::detail
