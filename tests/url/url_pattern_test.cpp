// URL patterns as the access table uses them, and pattern errors.
#include <gtest/gtest.h>

#include "platform/url_pattern.h"

namespace {

using platform::UrlPattern;

// The access table's way of compiling its server origin.
UrlPattern origin_pattern(std::string_view server_url) {
  auto init = UrlPattern::parse_constructor_string(server_url);
  EXPECT_TRUE(init) << server_url;
  if (!init->search) init->search = "*";
  if (!init->hash) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  auto pattern = UrlPattern::create(*init);
  EXPECT_TRUE(pattern) << server_url;
  return std::move(*pattern);
}

TEST(UrlPattern, ServerOriginAdmitsAnyPathQueryAndFragmentOnThatOriginOnly) {
  for (const char* server : {"https://ondaro.velvaro.example", "https://ondaro.velvaro.example/"}) {
    const UrlPattern pattern = origin_pattern(server);
    const struct {
      const char* url;
      bool admitted;
    } cases[] = {
        {"https://ondaro.velvaro.example", true},
        {"https://ondaro.velvaro.example/app", true},
        {"https://ondaro.velvaro.example/app/issue/7?tab=a&b=%20#top", true},
        {"https://ONDARO.velvaro.example:443/x", true},
        {"http://ondaro.velvaro.example/app", false},
        {"https://ondaro.velvaro.example:8443/app", false},
        {"https://evil.ondaro.velvaro.example/", false},
        {"https://ondaro.velvaro.example.evil.test/", false},
        {"https://evil.test/?u=https://ondaro.velvaro.example/", false},
        {"https://evil.test/#https://ondaro.velvaro.example/", false},
        {"wss://ondaro.velvaro.example/", false},
        {"about:blank", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pattern.test(c.url), c.admitted) << server << " vs " << c.url;
  }
}

TEST(UrlPattern, LoopbackServerWithPortMatchesOnlyThatPort) {
  const UrlPattern pattern = origin_pattern("http://127.0.0.1:47615");
  EXPECT_TRUE(pattern.test("http://127.0.0.1:47615/index.html?x#y"));
  EXPECT_FALSE(pattern.test("http://127.0.0.1:47616/"));
  EXPECT_FALSE(pattern.test("http://127.0.0.1/"));
  EXPECT_FALSE(pattern.test("http://localhost:47615/"));
}

TEST(UrlPattern, GroupsWildcardsAndNormalisedGetters) {
  auto pattern = UrlPattern::create("https://*.example.com/books/:id(\\d+){/*}?");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->hostname(), "*.example.com");
  EXPECT_EQ(pattern->pathname(), "/books/:id(\\d+)/*?");  // "/" is the prefix, so no braces
  EXPECT_TRUE(pattern->test("https://shop.example.com/books/12"));
  EXPECT_TRUE(pattern->test("https://shop.example.com/books/12/reviews/3"));
  EXPECT_FALSE(pattern->test("https://shop.example.com/books/twelve"));
  EXPECT_FALSE(pattern->test("https://example.com/books/12"));
  EXPECT_FALSE(pattern->test("https://shop.example.com/books/١٢"));  // \d is ASCII digits only
}

TEST(UrlPattern, RejectsBadPatterns) {
  for (const char* bad : {"/no/scheme/and/no/base", "https://h/:a/:a", "https://h/(", "https://h/{x", "https://h/(\\m)",
                          "https://h/((a))", "https://bad%host/"}) {
    EXPECT_FALSE(UrlPattern::create(bad)) << bad;
  }
  EXPECT_TRUE(UrlPattern::create("/relative/*", std::string_view("https://h")));
}

}  // namespace
