// Reading a tar archive (ustar, with pax headers skipped) in memory: its regular files.
// Links, devices, absolute paths and ".." components make the whole archive invalid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::updater {

struct TarFile {
  std::string path;
  unsigned mode = 0;
  std::string_view data;  // points into the archive
};

Result<std::vector<TarFile>> read_tar(std::string_view archive);

}  // namespace platform::updater
