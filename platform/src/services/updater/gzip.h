// gzip decompression (zlib).
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::updater {

bool has_gzip_magic(std::string_view data);
// The whole decompressed stream; a truncated or corrupt stream is an error.
Result<std::string> gunzip(std::string_view data);

}  // namespace platform::updater
