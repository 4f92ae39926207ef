#include "update_package.h"

#include "gzip.h"

namespace platform::updater {
namespace {

bool is_elf(std::string_view data) { return data.starts_with("\x7f" "ELF"); }

std::string_view base_name(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Result<std::vector<TarFile>> read_package_archive(std::string_view package, std::string& archive) {
  if (!has_gzip_magic(package)) return fail(std::string(kInvalidBinaryFormat));
  auto unpacked = gunzip(package);
  if (!unpacked) return fail(std::string(kInvalidBinaryFormat));
  archive = std::move(*unpacked);
  auto files = read_tar(archive);
  if (!files) return fail(std::string(kInvalidBinaryFormat));
  return files;
}

Result<std::string> extract_executable(std::string_view package, std::string_view executable_name) {
  if (is_elf(package)) return std::string(package);
  std::string archive;
  auto files = read_package_archive(package, archive);
  if (!files) return std::unexpected(files.error());

  const TarFile* chosen = nullptr;
  for (const auto& file : *files) {
    if (base_name(file.path) == executable_name) {
      chosen = &file;
      break;
    }
  }
  if (!chosen && files->size() == 1) chosen = &files->front();
  if (!chosen || !is_elf(chosen->data)) return fail(std::string(kInvalidBinaryFormat));
  return std::string(chosen->data);
}

}  // namespace platform::updater
