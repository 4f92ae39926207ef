// Any byte string must give a pattern or an error, as a constructor string and as a pathname, and a
// compiled pattern must answer test() for any URL; the wildcard matcher is exercised alongside.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/url_pattern.h"
#include "platform/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto pattern = platform::UrlPattern::create(input, std::string_view("https://example.com/base/"))) {
    (void)pattern->test("https://example.com/base/a?b#c");
    (void)pattern->test(input, std::string_view("https://example.com/"));
    (void)platform::UrlPattern(*pattern).pathname();
  }
  platform::UrlPatternInit init;
  init.pathname = std::string(input);
  init.hostname = std::string(input.substr(0, input.size() / 2));
  if (auto pattern = platform::UrlPattern::create(init, size % 2 == 0)) {
    (void)pattern->test(init);
  }
  if (auto wildcard = platform::WildcardPattern::compile(input)) {
    (void)wildcard->matches(input);
    (void)wildcard->matches("main");
  }
  return 0;
}
