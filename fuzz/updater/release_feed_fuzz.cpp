// libFuzzer entry: the update service's release feed parser on any byte string.
#include <cstddef>
#include <cstdint>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::updater::fuzz_release_feed(data, size);
  return 0;
}
