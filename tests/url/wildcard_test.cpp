// Wildcard patterns for window labels.
#include <gtest/gtest.h>

#include "platform/wildcard.h"

namespace {

using platform::WildcardPattern;

TEST(Wildcard, Matching) {
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"main", "main", true},         {"main", "main2", false},     {"main", "Main", false},
      {"main", "", false},            {"*", "", true},              {"*", "anything", true},
      {"main-*", "main-2", true},     {"main-*", "main", false},    {"*-view", "a-b-view", true},
      {"?", "é", true},               {"m??n", "main", true},       {"m??n", "man", false},
      {"win[0-9]", "win7", true},     {"win[0-9]", "winx", false},  {"win[!0-9]", "winx", true},
      {"win[!0-9]", "win7", false},   {"[]a]", "]", true},          {"[a-]", "-", true},
      {"a\\*", "a*", true},           {"a\\*", "ab", false},        {"*a*b*c*", "xaybzc", true},
      {"*a*b*c*", "xaybz", false},    {"a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases) {
    auto pattern = WildcardPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " vs " << c.text;
    EXPECT_EQ(pattern->text(), c.pattern);
  }
}

TEST(Wildcard, RejectsMalformedPatterns) {
  for (const char* bad : {"win[0-9", "[", "trailing\\", "[z-a]"}) EXPECT_FALSE(WildcardPattern::compile(bad)) << bad;
}

}  // namespace
