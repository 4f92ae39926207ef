#include "platform/wildcard.h"

#include "utf8.h"

namespace platform {

using url_detail::decode_utf8;

Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
  WildcardPattern out;
  out.text_.assign(pattern);
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const char32_t c = decode_utf8(pattern, pos);
    Element e;
    if (c == '*') {
      e.kind = Element::Kind::any_run;
    } else if (c == '?') {
      e.kind = Element::Kind::any_one;
    } else if (c == '\\') {
      if (pos >= pattern.size()) return fail("wildcard pattern \"" + std::string(pattern) + "\" ends in '\\'");
      e.literal = decode_utf8(pattern, pos);
    } else if (c == '[') {
      e.kind = Element::Kind::char_class;
      if (pos < pattern.size() && pattern[pos] == '!') {
        e.negated = true;
        ++pos;
      }
      bool closed = false, first = true;
      while (pos < pattern.size()) {
        char32_t low = decode_utf8(pattern, pos);
        if (low == ']' && !first) {
          closed = true;
          break;
        }
        first = false;
        if (low == '\\') {
          if (pos >= pattern.size()) break;
          low = decode_utf8(pattern, pos);
        }
        char32_t high = low;
        // "a-z" is a range; a '-' before the closing ']' is itself.
        if (pos + 1 < pattern.size() && pattern[pos] == '-' && pattern[pos + 1] != ']') {
          ++pos;
          high = decode_utf8(pattern, pos);
          if (high == '\\') {
            if (pos >= pattern.size()) break;
            high = decode_utf8(pattern, pos);
          }
          if (high < low) return fail("wildcard pattern \"" + std::string(pattern) + "\" has a reversed range");
        }
        e.ranges.emplace_back(low, high);
      }
      if (!closed) return fail("wildcard pattern \"" + std::string(pattern) + "\" has an unclosed '['");
    } else {
      e.literal = c;
    }
    out.elements_.push_back(std::move(e));
  }
  return out;
}

bool WildcardPattern::element_matches(const Element& e, char32_t c) const {
  switch (e.kind) {
    case Element::Kind::literal: return e.literal == c;
    case Element::Kind::any_one: return true;
    case Element::Kind::any_run: return false;
    case Element::Kind::char_class: {
      bool in = false;
      for (const auto& [low, high] : e.ranges) {
        if (c >= low && c <= high) {
          in = true;
          break;
        }
      }
      return in != e.negated;
    }
  }
  return false;
}

bool WildcardPattern::matches(std::string_view text) const {
  std::u32string chars;
  chars.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) chars.push_back(decode_utf8(text, pos));
  // Greedy matching that returns to the last '*' on a mismatch: linear in practice, never exponential.
  std::size_t p = 0, t = 0, star_p = std::string::npos, star_t = 0;
  while (t < chars.size()) {
    if (p < elements_.size() && elements_[p].kind == Element::Kind::any_run) {
      star_p = p++;
      star_t = t;
    } else if (p < elements_.size() && element_matches(elements_[p], chars[t])) {
      ++p;
      ++t;
    } else if (star_p != std::string::npos) {
      p = star_p + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < elements_.size() && elements_[p].kind == Element::Kind::any_run) ++p;
  return p == elements_.size();
}

}  // namespace platform
