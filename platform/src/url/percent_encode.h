// The URL Standard's percent-encode sets and percent-decoding, byte-wise over UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::url_detail {

// A set of ASCII bytes; every byte >= 0x80 is always in a set.
struct EncodeSet {
  std::array<std::uint64_t, 2> bits{};
  constexpr bool contains(unsigned char c) const { return c >= 0x80 || ((bits[c >> 6] >> (c & 63)) & 1) != 0; }
  constexpr EncodeSet with(std::string_view chars) const {
    EncodeSet s = *this;
    for (char ch : chars) {
      const auto c = static_cast<unsigned char>(ch);
      s.bits[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
    return s;
  }
};

constexpr EncodeSet make_c0_control_set() {
  EncodeSet s;
  s.bits[0] = 0xFFFFFFFFull;          // 0x00-0x1F
  s.bits[1] = std::uint64_t{1} << 63;  // 0x7F
  return s;
}

inline constexpr EncodeSet kC0ControlSet = make_c0_control_set();
inline constexpr EncodeSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr EncodeSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr EncodeSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr EncodeSet kPathSet = kQuerySet.with("?^`{}");
inline constexpr EncodeSet kUserinfoSet = kPathSet.with("/:;=@[\\]|");
inline constexpr EncodeSet kComponentSet = kUserinfoSet.with("$%&+,");

inline void append_percent_encoded(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

inline void append_encoded(std::string& out, char ch, const EncodeSet& set) {
  const auto c = static_cast<unsigned char>(ch);
  if (set.contains(c)) {
    append_percent_encoded(out, c);
  } else {
    out.push_back(ch);
  }
}

inline void append_encoded(std::string& out, std::string_view s, const EncodeSet& set) {
  for (char ch : s) append_encoded(out, ch, set);
}

std::string percent_decode(std::string_view s);

}  // namespace platform::url_detail
