// Semantic versions: parsing and precedence.
#include "platform/semver.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, ParsesStrictSemVer) {
  auto v = platform::Version::parse("1.22.333-rc.1.x-y+build.05");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 22u);
  EXPECT_EQ(v->patch, 333u);
  EXPECT_EQ(v->pre, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "05"}));
  EXPECT_EQ(v->to_string(), "1.22.333-rc.1.x-y+build.05");
  for (std::string_view good : {"0.0.0", "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0-alpha+001", "1.0.0+20130313144700",
                                "1.0.0-beta+exp.sha.5114f85", "1.0.0--", "1.0.0-0a", "18446744073709551615.0.0"}) {
    auto parsed = platform::Version::parse(good);
    ASSERT_TRUE(parsed) << good;
    EXPECT_EQ(parsed->to_string(), good);
  }

  for (std::string_view bad :
       {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
        "1.2.3-a_b", " 1.2.3", "1.2.3 ", "1.2.-3", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(platform::Version::parse(bad)) << bad;
  }
}

TEST(Version, PrecedenceFollowsSemVer) {
  // Each is lower than the next.
  const char* chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                         "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                         "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                         "1.1.0",       "2.0.0",         "10.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    auto a = platform::Version::parse(chain[i]);
    auto b = platform::Version::parse(chain[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a < *b) << chain[i] << " < " << chain[i + 1];
    EXPECT_TRUE(*b > *a);
  }
  auto x = platform::Version::parse("1.0.0+a");
  auto y = platform::Version::parse("1.0.0+b");
  EXPECT_EQ(platform::compare_precedence(*x, *y), std::strong_ordering::equal);
  EXPECT_FALSE(*x == *y);
}

}  // namespace
