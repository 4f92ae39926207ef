#include <cstdio>
#include <exception>

#include "startup.h"

namespace velvaro {

void shell_main() { run(); }

}  // namespace velvaro

int main() {
  // A failure that escapes start-up on the main thread ends the process with 101, as fatal errors do.
  try {
    velvaro::shell_main();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
    std::fputs("unknown error\n", stderr);
  }
  return 101;
}
