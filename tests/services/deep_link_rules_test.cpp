#include <gtest/gtest.h>

#include "deep_link_rules.h"

using namespace platform::services;
using platform::Json;

TEST(DeepLinkRules, SchemesFromTheSettings) {
  EXPECT_EQ(deep_link_schemes(Json::parse(R"({"desktop":{"schemes":["velvaro"]}})")), std::vector<std::string>{"velvaro"});
  EXPECT_EQ(deep_link_schemes(Json::parse(R"({"desktop":{"schemes":"velvaro"}})")), std::vector<std::string>{"velvaro"});
  // Entries that no desktop could register are left out.
  EXPECT_EQ(deep_link_schemes(Json::parse(R"({"desktop":{"schemes":["a b","1x","",7,"x-vx+1.0"]}})")),
            std::vector<std::string>{"x-vx+1.0"});
  for (const char* none : {"null", "[]", "{}", R"({"desktop":[]})", R"({"mobile":{"schemes":["v"]}})"})
    EXPECT_TRUE(deep_link_schemes(Json::parse(none)).empty()) << none;
}

TEST(DeepLinkRules, OnlyTheProgramPathAndOneLinkOfAConfiguredScheme) {
  const std::vector<std::string> schemes{"velvaro"};
  struct Case {
    std::vector<std::string> args;
    const char* link;  // nullptr: none
  } cases[] = {
      {{"/usr/bin/velvaro", "velvaro://open/inbox"}, "velvaro://open/inbox"},
      {{"/usr/bin/velvaro", "VELVARO://Open/inbox"}, "velvaro://Open/inbox"},  // the parser lowers the scheme
      {{"/usr/bin/velvaro", "velvaro:inbox"}, "velvaro:inbox"},
      {{"/usr/bin/velvaro"}, nullptr},
      {{}, nullptr},
      {{"/usr/bin/velvaro", "velvaro://a", "velvaro://b"}, nullptr},
      {{"/usr/bin/velvaro", "--flag", "velvaro://a"}, nullptr},
      {{"/usr/bin/velvaro", "https://velvaro.example/"}, nullptr},
      {{"/usr/bin/velvaro", "velvarox://open"}, nullptr},
      {{"/usr/bin/velvaro", "not a url"}, nullptr},
      {{"/usr/bin/velvaro", ""}, nullptr},
  };
  for (const auto& c : cases) {
    auto link = deep_link_from_args(c.args, schemes);
    if (c.link) {
      ASSERT_TRUE(link) << c.args.back();
      EXPECT_EQ(link->href(), c.link);
    } else {
      EXPECT_FALSE(link) << (c.args.empty() ? "" : c.args.back());
    }
  }
}

TEST(DeepLinkRules, PayloadIsAJsonArrayOfTexts) {
  auto a = *platform::Url::parse("velvaro://open/inbox");
  EXPECT_EQ(deep_link_payload({a}).dump(), R"(["velvaro://open/inbox"])");
  EXPECT_EQ(deep_link_payload({}).dump(), "[]");
}
