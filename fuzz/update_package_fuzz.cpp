// An update package on any bytes (gzip, tar, the executable inside): its bytes or a rejection.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::updater::fuzz_update_package(data, size);
  return 0;
}
