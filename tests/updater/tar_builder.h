// Builds small tar.gz archives in memory for the package tests.
#pragma once

#include <string>
#include <string_view>

namespace updater_test {

// One ustar entry: header and padded data. `type` '0' regular file, '2' symlink, '5' folder, ...
std::string tar_entry(std::string_view name, std::string_view data, char type = '0', unsigned mode = 0755);
// The two zero blocks that end an archive.
std::string tar_end();
std::string gzip(std::string_view data);

}  // namespace updater_test
