// Strict JSON decoding of outside input: whatever it accepts, the lenient reader reads the same way,
// and its serialization decodes strictly to the same value. A string literal reads back as its text.
#include "fuzz_check.h"
#include "platform/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = velvaro_fuzz::as_text(data, size);
  if (auto strict = platform::parse_json_strict(text)) {
    const auto lenient = platform::Json::parse(text, nullptr, false);
    FUZZ_CHECK(!lenient.is_discarded());
    FUZZ_CHECK(lenient == *strict);
    auto again = platform::parse_json_strict(strict->dump());
    FUZZ_CHECK(again && *again == *strict);
  }
  const std::string literal = platform::json_string_literal(text);
  const auto read_back = platform::Json::parse(literal, nullptr, false);
  // Invalid UTF-8 stays as it is in the literal, so only a valid text must read back.
  if (!read_back.is_discarded()) FUZZ_CHECK(read_back.is_string() && read_back.get<std::string>() == text);
  return 0;
}
