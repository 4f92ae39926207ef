// libFuzzer entry: the update service's update package parser on any byte string.
#include <cstddef>
#include <cstdint>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::updater::fuzz_update_package(data, size);
  return 0;
}
