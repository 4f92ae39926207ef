// The core asks for its runtime through this one function. Compiled into each program that links the
// Windows runtime (an interface source), so that a static link always finds it.
#include "runtime_win32.h"

namespace platform::detail {
std::unique_ptr<RuntimeBackend> create_runtime_backend() { return std::make_unique<win32::Win32Runtime>(); }
}  // namespace platform::detail
