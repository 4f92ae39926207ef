#include "tar_reader.h"

#include <cstdint>

namespace platform::updater {
namespace {

constexpr std::size_t kBlock = 512;

std::unexpected<Error> invalid(std::string_view why) { return fail("invalid tar archive: " + std::string(why)); }

std::string_view field(std::string_view header, std::size_t offset, std::size_t length) {
  std::string_view f = header.substr(offset, length);
  if (auto nul = f.find('\0'); nul != std::string_view::npos) f = f.substr(0, nul);
  return f;
}

// Octal, space or NUL terminated; or the base-256 form (high bit of the first byte set).
bool parse_number(std::string_view raw, std::uint64_t& value) {
  value = 0;
  if (!raw.empty() && (static_cast<unsigned char>(raw[0]) & 0x80)) {
    if (static_cast<unsigned char>(raw[0]) != 0x80) return false;  // negative or too large
    for (std::size_t i = 1; i < raw.size(); ++i) {
      if (value >> 55) return false;
      value = (value << 8) | static_cast<unsigned char>(raw[i]);
    }
    return true;
  }
  std::size_t i = 0;
  while (i < raw.size() && raw[i] == ' ') ++i;
  bool any = false;
  for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '7'; ++i) {
    if (value >> 60) return false;
    value = value * 8 + static_cast<std::uint64_t>(raw[i] - '0');
    any = true;
  }
  for (; i < raw.size(); ++i) {
    if (raw[i] != ' ' && raw[i] != '\0') return false;
  }
  return any;
}

bool checksum_matches(std::string_view header) {
  std::uint64_t stored = 0;
  if (!parse_number(header.substr(148, 8), stored)) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  }
  return sum == stored;
}

bool is_safe_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

Result<std::vector<TarFile>> read_tar(std::string_view archive) {
  std::vector<TarFile> files;
  std::size_t pos = 0;
  while (true) {
    if (archive.size() - pos < kBlock) return invalid("truncated");
    std::string_view header = archive.substr(pos, kBlock);
    if (header.find_first_not_of('\0') == std::string_view::npos) break;  // end of archive
    if (!checksum_matches(header)) return invalid("bad header checksum");

    std::string path(field(header, 0, 100));
    // Only POSIX ustar has a name prefix there; GNU headers ("ustar  ") keep other fields in it.
    if (header.substr(257, 6) == std::string_view("ustar\0", 6)) {
      std::string_view prefix = field(header, 345, 155);
      if (!prefix.empty()) path = std::string(prefix) + "/" + path;
    }
    std::uint64_t size = 0, mode = 0;
    if (!parse_number(header.substr(124, 12), size) || !parse_number(header.substr(100, 8), mode)) {
      return invalid("bad number field");
    }
    pos += kBlock;
    if (size > archive.size() - pos) return invalid("truncated");
    std::string_view data = archive.substr(pos, size);
    pos += (size + kBlock - 1) / kBlock * kBlock;
    if (pos > archive.size()) return invalid("truncated");

    char type = header[156];
    if (type == 'x' || type == 'g') continue;  // pax attributes: nothing we use
    if (!is_safe_path(path)) return invalid("unsafe path");
    if (type == '5') continue;
    if (type != '0' && type != '\0') return invalid("an entry is not a regular file");
    files.push_back(TarFile{std::move(path), static_cast<unsigned>(mode & 07777), data});
  }
  return files;
}

}  // namespace platform::updater
