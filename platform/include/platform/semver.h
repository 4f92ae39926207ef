// Semantic versions (SemVer 2.0.0): parsing and precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, empty when none
  std::vector<std::string> build;  // build metadata, ignored by precedence

  // Strict SemVer 2.0.0 ("1.2.3-rc.1+build.5"); no leading "v", no leading zeros in numbers.
  static Result<Version> parse(std::string_view text);
  std::string to_string() const;
};

// Precedence as SemVer 2.0.0 §11 defines it; build metadata does not take part.
std::strong_ordering compare_precedence(const Version& a, const Version& b);
inline bool operator<(const Version& a, const Version& b) { return compare_precedence(a, b) < 0; }
inline bool operator>(const Version& a, const Version& b) { return compare_precedence(a, b) > 0; }
// Equality is field-wise (build metadata included); use compare_precedence for "same precedence".
bool operator==(const Version& a, const Version& b);

}  // namespace platform
