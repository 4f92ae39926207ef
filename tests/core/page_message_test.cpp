// The page bridge's plain-data side: what a page may post, who counts as local, where local URLs lead.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "local_asset_path.h"
#include "page_message.h"

namespace platform::detail {
namespace {

TEST(PageMessage, ReadsWellFormedMessages) {
  auto m = parse_page_message(R"({"t":"k","u":"https://a.example/x","c":"plugin:app|version","a":{"n":1}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->token, "k");
  EXPECT_EQ(m->url, "https://a.example/x");
  EXPECT_EQ(m->command, "plugin:app|version");
  EXPECT_EQ(std::get<Json>(m->args), Json({{"n", 1}}));

  auto b = parse_page_message(R"({"t":"k","u":"u","c":"c","b":[0,255,7]})");
  ASSERT_TRUE(b);
  EXPECT_EQ(std::get<Bytes>(b->args), (Bytes{0, 255, 7}));

  auto no_args = parse_page_message(R"({"t":"k","u":"u","c":"c"})");
  ASSERT_TRUE(no_args);
  EXPECT_EQ(std::get<Json>(no_args->args), Json::object());
}

TEST(PageMessage, RejectsMalformedMessages) {
  for (const char* text : {"", "null", "[]", "\"x\"", "{", R"({"u":"u","c":"c"})", R"({"t":1,"u":"u","c":"c"})",
                           R"({"t":"k","c":"c"})", R"({"t":"k","u":"u"})", R"({"t":"k","u":"u","c":"c","b":"x"})",
                           R"({"t":"k","u":"u","c":"c","b":[256]})", R"({"t":"k","u":"u","c":"c","b":[-1]})",
                           R"({"t":"k","u":"u","c":"c","b":[1.5]})"}) {
    EXPECT_FALSE(parse_page_message(text)) << text;
  }
}

TEST(PageMessage, TokensMatchOnlyWhole) {
  EXPECT_TRUE(tokens_equal("abc", "abc"));
  EXPECT_FALSE(tokens_equal("abc", "abd"));
  EXPECT_FALSE(tokens_equal("abc", "ab"));
  EXPECT_FALSE(tokens_equal("", "a"));
  std::string a = new_bridge_token(), b = new_bridge_token();
  EXPECT_EQ(a.size(), 48u);
  EXPECT_NE(a, b);
}

TEST(PageMessage, LocalOnlyForTheOwnSchemeAndHost) {
  struct Case {
    const char* url;
    bool local;
  };
  for (const Case& c : {Case{"vxapp://localhost/index.html", true}, Case{"vxapp://localhost", true},
                        Case{"vxapp://localhost/?q#f", true}, Case{"vxapp://localhost.evil.example/", false},
                        Case{"vxapp://localhost:80/", false}, Case{"vxapp://other/index.html", false},
                        Case{"http://localhost/index.html", false}, Case{"https://a.example/vxapp://localhost/", false},
                        Case{"", false}}) {
    CallerOrigin o = caller_origin_for(c.url);
    EXPECT_EQ(o.local, c.local) << c.url;
    EXPECT_EQ(o.url, c.url);
  }
}

TEST(PageMessage, ReplyEnvelopeCarriesValue) {
  EXPECT_EQ(Json::parse(reply_envelope(true, Json({1, 2}))), Json({{"ok", true}, {"value", {1, 2}}}));
  EXPECT_EQ(Json::parse(reply_envelope(false, "no")), Json({{"ok", false}, {"value", "no"}}));
}

TEST(PageMessage, TokenStaysInsideThePageApiClosure) {
  auto scripts = page_user_scripts("SECRET", "main", {"/*api*/", "/*svc*/"}, "/*init*/");
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_TRUE(scripts[0].starts_with("(function () {"));
  EXPECT_NE(scripts[0].find("SECRET"), std::string::npos);
  EXPECT_NE(scripts[0].find("/*api*/"), std::string::npos);
  EXPECT_EQ(scripts[1], "/*svc*/");
  EXPECT_EQ(scripts[2], "/*init*/");
  // A label that would break out of the string literal stays inside it.
  auto hostile = page_user_scripts("t", "\"});alert(1);//", {"/*api*/"}, "");
  ASSERT_EQ(hostile.size(), 1u);
  EXPECT_NE(hostile[0].find(R"("label":"\"});alert(1);//")"), std::string::npos);
}

TEST(PageMessage, BridgeTokensAreFreshHexSecrets) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    std::string token = new_bridge_token();
    EXPECT_EQ(token.size(), 48u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(LocalAssetPath, MapsUrlsToKeys) {
  struct Case {
    const char* uri;
    std::optional<std::string> key;
  };
  for (const Case& c : {Case{"vxapp://localhost/index.html", "/index.html"}, Case{"vxapp://localhost/", "/index.html"},
                        Case{"vxapp://localhost", "/index.html"}, Case{"vxapp://localhost/a/b.js?x=1#y", "/a/b.js"},
                        Case{"vxapp://localhost/a%20b.css", "/a b.css"}, Case{"vxapp://localhost/%zz", std::nullopt},
                        Case{"vxapp://localhost/%00", std::nullopt}, Case{"vxapp://localhost/%4", std::nullopt},
                        Case{"vxapp://other/index.html", std::nullopt},
                        Case{"vxapp://localhostx/index.html", std::nullopt},
                        Case{"https://localhost/index.html", std::nullopt}}) {
    EXPECT_EQ(asset_key_for(c.uri), c.key) << c.uri;
  }
  EXPECT_EQ(media_type_for("/index.html"), "text/html");
  EXPECT_EQ(media_type_for("/app.js"), "text/javascript");
  EXPECT_EQ(media_type_for("/blob"), "application/octet-stream");
  // A window's local start page leads back to its asset.
  EXPECT_EQ(start_uri(LocalPage{"/docs/a b.html"}), "vxapp://localhost/docs/a b.html");
  EXPECT_EQ(asset_key_for(start_uri(LocalPage{"index.html"})), "/index.html");
  EXPECT_EQ(start_uri(*Url::parse("https://a.example/x?y")), "https://a.example/x?y");
}

}  // namespace
}  // namespace platform::detail
