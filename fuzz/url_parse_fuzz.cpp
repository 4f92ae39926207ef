// Any byte string must give a URL or a failure: parsed alone, against a base, and as a base.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const auto base = platform::Url::parse("https://user:pw@example.com:8080/a/b/c?q#f");
  static const auto file_base = platform::Url::parse("file:///C:/dir/file");
  for (const platform::Url* b : {static_cast<const platform::Url*>(nullptr), &*base, &*file_base}) {
    if (auto url = platform::Url::parse(input, b)) {
      (void)url->path_segments();
      (void)url->origin().serialize();
      (void)platform::Url::parse("../x?y#z", &*url);
    }
  }
  return 0;
}
