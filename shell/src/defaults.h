// The built-in server URL. Defined with the generated context, so that the shipped program and the
// loopback test variant differ only in what they link.
#pragma once

#include <string_view>

namespace velvaro {

// "https://ondaro.velvaro.example" in the shipped program.
extern const std::string_view DEFAULT_SERVER_URL;

}  // namespace velvaro
