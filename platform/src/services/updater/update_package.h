// The update package on Linux: the new executable itself, or a gzip tar archive holding it.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "tar_reader.h"

namespace platform::updater {

inline constexpr std::string_view kInvalidBinaryFormat = "invalid updater binary format";

// The new executable's bytes. In an archive it is the regular file named like the running
// executable (`executable_name`), else the archive's only regular file. It must be an ELF file.
Result<std::string> extract_executable(std::string_view package, std::string_view executable_name);

// The regular files of a gzip tar archive; they point into `archive`, which receives the unpacked
// tar. Anything else is "invalid updater binary format".
Result<std::vector<TarFile>> read_package_archive(std::string_view package, std::string& archive);

}  // namespace platform::updater
