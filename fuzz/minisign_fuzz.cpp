// minisign public keys and signatures on any bytes, and a verification when both decode.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::updater::fuzz_minisign(data, size);
  return 0;
}
