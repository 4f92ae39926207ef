#include "installer_package.h"

#include <cstdint>

#include "update_package.h"

namespace platform::updater {
namespace {

// "MZ", and at e_lfanew (offset 0x3c) the signature "PE\0\0".
bool is_pe(std::string_view data) {
  if (data.size() < 0x40 || !data.starts_with("MZ")) return false;
  std::uint32_t offset = 0;
  for (int i = 3; i >= 0; --i) offset = (offset << 8) | static_cast<unsigned char>(data[0x3c + i]);
  return offset <= data.size() - 4 && data.substr(offset, 4) == std::string_view("PE\0\0", 4);
}

bool names_exe(std::string_view path) {
  if (path.size() < 4) return false;
  auto ext = path.substr(path.size() - 4);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return ext[0] == '.' && lower(ext[1]) == 'e' && lower(ext[2]) == 'x' && lower(ext[3]) == 'e';
}

}  // namespace

Result<std::string> extract_installer(std::string_view package) {
  if (is_pe(package)) return std::string(package);
  std::string archive;
  auto files = read_package_archive(package, archive);
  if (!files) return std::unexpected(files.error());

  const TarFile* chosen = nullptr;
  for (const auto& file : *files) {
    if (!names_exe(file.path)) continue;
    if (chosen) return fail(std::string(kInvalidBinaryFormat));  // which one would be a guess
    chosen = &file;
  }
  if (!chosen || !is_pe(chosen->data)) return fail(std::string(kInvalidBinaryFormat));
  return std::string(chosen->data);
}

}  // namespace platform::updater
