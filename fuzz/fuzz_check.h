// What every fuzz target shares: the input as text, and a check that ends the run with a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velvaro_fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: oracle failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace velvaro_fuzz

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::velvaro_fuzz::fail(#cond, __FILE__, __LINE__); \
  } while (0)
