// A message on the single-instance socket reaches the receiver only when it decodes whole: whatever
// decodes must be exactly the encoding of what it decoded to, so no byte is ignored or guessed.
#include "fuzz_check.h"
#include "single_instance_handoff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::services;
  const std::string_view message = velvaro_fuzz::as_text(data, size);
  auto handoff = decode_handoff(message);
  if (!handoff) return 0;
  FUZZ_CHECK(size <= kMaxHandoffBytes);
  const auto encoded = encode_handoff(*handoff);
  FUZZ_CHECK(encoded && *encoded == message);
  // Every cut short form of a whole message is refused.
  FUZZ_CHECK(!decode_handoff(message.substr(0, size - 1)));
  return 0;
}
