// A private home for a fuzz run: the tests' own (HOME and the XDG folders in a fresh folder), so the
// program's services never touch the user's files.
#pragma once

#include "../tests/shell/temp_home.h"

namespace velvaro_fuzz {
using velvaro::testing::TempHome;
}  // namespace velvaro_fuzz
