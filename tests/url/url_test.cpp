// The URL parser's accessors, origins and its handling of hostile input.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "platform/url.h"

namespace {

using platform::Url;

TEST(Url, AccessorsGiveTheParsedComponents) {
  const auto url = Url::parse("HTTPS://User:Pw@[2001:DB8:0:0:0:0:0:1]:443/a/./b/../c/%2e%2E/d?q=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://User:Pw@[2001:db8::1]/a/d?q=1#frag");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "User");
  EXPECT_EQ(url->password(), "Pw");
  EXPECT_EQ(url->host(), "[2001:db8::1]");
  EXPECT_EQ(url->port(), std::nullopt);  // the scheme's default
  EXPECT_EQ(url->path(), "/a/d");
  EXPECT_EQ(url->path_segments(), (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(url->query(), "q=1");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_TRUE(url->is_special());
}

TEST(Url, AbsentAndEmptyPartsDiffer) {
  const auto with_empty = Url::parse("https://h/x/?#");
  const auto without = Url::parse("https://h/x/");
  ASSERT_TRUE(with_empty && without);
  EXPECT_EQ(with_empty->query(), "");
  EXPECT_EQ(with_empty->fragment(), "");
  EXPECT_EQ(without->query(), std::nullopt);
  EXPECT_EQ(without->fragment(), std::nullopt);
  EXPECT_EQ(without->path_segments(), (std::vector<std::string>{"x", ""}));  // the trailing empty segment
}

TEST(Url, OpaquePathsAndNonSpecialSchemes) {
  const auto mail = Url::parse("mailto:someone@example.com?subject=Hi");
  ASSERT_TRUE(mail);
  EXPECT_TRUE(mail->has_opaque_path());
  EXPECT_EQ(mail->path(), "someone@example.com");
  EXPECT_TRUE(mail->path_segments().empty());
  EXPECT_EQ(mail->host(), std::nullopt);

  const auto deep = Url::parse("velvaro://issue/42?x=1");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->host(), "issue");
  EXPECT_EQ(deep->path_segments(), (std::vector<std::string>{"42"}));
}

TEST(Url, OriginSerialization) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://ondaro.velvaro.example/app?x#y", "https://ondaro.velvaro.example"},
      {"http://127.0.0.1:47615/login", "http://127.0.0.1:47615"},
      {"https://h:8443/", "https://h:8443"},
      {"blob:https://h/uuid", "https://h"},
      {"file:///tmp/x", "null"},
      {"data:text/plain,hi", "null"},
      {"velvaro://route", "null"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->origin().serialize(), c.origin) << c.url;
  }
  EXPECT_TRUE(Url::parse("about:blank")->origin().opaque);
}

TEST(Url, RelativeReferencesResolveAgainstABase) {
  EXPECT_EQ(Url::parse("../b?q", "https://h/a/c/d")->href(), "https://h/a/b?q");
  EXPECT_EQ(Url::parse("//other/x", "https://h/a")->href(), "https://other/x");
  EXPECT_FALSE(Url::parse("x", "not a url"));
  EXPECT_FALSE(Url::parse("relative/only"));
}

TEST(Url, HostileInputGivesAUrlOrAFailureQuickly) {
  std::mt19937 rng(20261217);
  const std::string alphabet = std::string("/\\:@[]?#%.-0123456789xXaA ") + '\0' + "\t\xC3\xA9\xFF\x80";
  for (int i = 0; i < 20000; ++i) {
    std::string s = i % 2 ? "https://" : "";
    const int len = static_cast<int>(rng() % 40);
    for (int k = 0; k < len; ++k) s.push_back(alphabet[rng() % alphabet.size()]);
    const auto url = Url::parse(s);
    if (url) {
      const auto again = Url::parse(url->href());  // a serialization parses to itself
      ASSERT_TRUE(again) << s;
      EXPECT_EQ(again->href(), url->href()) << s;
    }
  }
  // Long inputs of the kinds that make naive parsers quadratic.
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& unit : {std::string("../"), std::string("@"), std::string("a/"), std::string("%2e%2e/")}) {
    std::string s = "https://h/";
    for (int k = 0; k < 200000; ++k) s += unit;
    (void)Url::parse(s);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
