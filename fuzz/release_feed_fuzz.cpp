// The release feed on any bytes: a feed and a package choice, or a rejection; never a crash.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::updater::fuzz_release_feed(data, size);
  return 0;
}
