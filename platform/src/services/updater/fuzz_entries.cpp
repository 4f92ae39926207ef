#include "fuzz_entries.h"

#include <span>
#include <string_view>

#include "installer_package.h"
#include "minisign.h"
#include "release_feed.h"
#include "update_package.h"

namespace platform::updater {
namespace {

std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

void fuzz_release_feed(const std::uint8_t* data, std::size_t size) {
  auto feed = parse_release_feed(as_text(data, size));
  if (feed) (void)select_package(*feed, platform_keys());
}

void fuzz_minisign(const std::uint8_t* data, std::size_t size) {
  std::string_view text = as_text(data, size);
  auto signature = parse_minisign_signature(text);
  auto key = parse_minisign_public_key(text);
  (void)decode_minisign_signature(text);
  (void)decode_minisign_public_key(text);
  // A key line and a signature in one input: split at the first blank line.
  if (auto split = text.find("\n\n"); split != std::string_view::npos) {
    auto k = parse_minisign_public_key(text.substr(0, split));
    auto s = parse_minisign_signature(text.substr(split + 2));
    if (k && s) (void)verify_minisign(*k, *s, std::span(data, size));
  }
  if (key && signature) (void)verify_minisign(*key, *signature, std::span(data, size));
}

void fuzz_update_package(const std::uint8_t* data, std::size_t size) {
  (void)extract_executable(as_text(data, size), "velvaro");
  (void)extract_installer(as_text(data, size));
}

}  // namespace platform::updater
