// Rewrites a window-state file over and over, as the window-state service does at each regular end,
// so that a test can kill it at any moment and look at what is left.
#include <cstdio>
#include <cstdlib>

#include "atomic_file.h"
#include "window_state_file.h"

using namespace platform::services;

int main() {
  const char* path = std::getenv("VX_STATE_FILE");
  if (!path) return 2;
  SavedWindows windows;
  for (int i = 0;; ++i) {
    // Enough windows to make each write take a while.
    for (int w = 0; w < 200; ++w)
      windows["window-" + std::to_string(w)] = {i, w, 800.0 + i % 400, 600.0 + w, i % 2 == 0, true, true, false};
    if (!write_file_atomically(path, encode_window_states(windows))) return 1;
    if (i == 0) {
      std::printf("writing\n");
      std::fflush(stdout);
    }
  }
}
