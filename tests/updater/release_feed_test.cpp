#include <gtest/gtest.h>

#include "release_feed.h"
#include "rfc3339.h"

namespace {

using namespace platform::updater;

TEST(ReleaseFeed, ReadsVersionNotesDateAndPackages) {
  struct Case {
    const char* json;
    const char* version;
    const char* url;  // of the package chosen for linux-x86_64
  };
  const Case cases[] = {
      {R"({"version":"1.2.3","url":"https://a/p","signature":"s"})", "1.2.3", "https://a/p"},
      {R"({"version":"vv1.2.3-rc.1","url":"https://a/p","signature":"s"})", "1.2.3-rc.1", "https://a/p"},
      {R"({"name":"v2.0.0","url":"https://a/p","signature":"s"})", "2.0.0", "https://a/p"},
      {R"({"version":"1.0.0","notes":null,"pub_date":null,"url":"https://a/p","signature":"s"})", "1.0.0",
       "https://a/p"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a/plain","signature":"s"},
           "linux-x86_64-binary":{"url":"https://a/kind","signature":"s"}}})",
       "1.0.0", "https://a/kind"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a/plain","signature":"s"},
           "windows-x86_64":{"url":"https://a/win","signature":"s"}}})",
       "1.0.0", "https://a/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto feed = parse_release_feed(c.json);
    ASSERT_TRUE(feed) << feed.error().message;
    EXPECT_EQ(feed->version.to_string(), c.version);
    auto chosen = select_package(*feed, {"linux-x86_64-binary", "linux-x86_64"});
    ASSERT_TRUE(chosen) << chosen.error().message;
    EXPECT_EQ(chosen->package.url, c.url);
  }

  auto full = parse_release_feed(
      R"({"version":"1.0.0","notes":"Neu","pub_date":"2026-12-17T04:58:00.123+01:00","url":"u","signature":"s"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->notes, "Neu");
  EXPECT_EQ(full->pub_date, "2026-12-17T04:58:00.123+01:00");
}

TEST(ReleaseFeed, RejectsUnreadableDocuments) {
  const char* cases[] = {
      "",
      "not json",
      "[]",
      R"({"url":"u","signature":"s"})",
      R"({"version":1,"url":"u","signature":"s"})",
      R"({"version":"1.0","url":"u","signature":"s"})",
      R"({"version":"1.0.0"})",
      R"({"version":"1.0.0","url":"u"})",
      R"({"version":"1.0.0","notes":5,"url":"u","signature":"s"})",
      R"({"version":"1.0.0","pub_date":"17.12.2026","url":"u","signature":"s"})",
      R"({"version":"1.0.0","platforms":[]})",
      R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u"}}})",
      "{\"version\":\"1.0.0\",\"notes\":\"\xff\",\"url\":\"u\",\"signature\":\"s\"}",
  };
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    auto feed = parse_release_feed(json);
    ASSERT_FALSE(feed);
    EXPECT_TRUE(feed.error().message.starts_with("Could not parse the release JSON: ")) << feed.error().message;
  }
}

TEST(ReleaseFeed, MissingPlatformNamesTheKeysTried) {
  auto feed = parse_release_feed(R"({"version":"1.0.0","platforms":{"solaris-sparc":{"url":"u","signature":"s"}}})");
  ASSERT_TRUE(feed);
  auto chosen = select_package(*feed, platform_keys());
  ASSERT_FALSE(chosen);
  const auto& message = chosen.error().message;
  EXPECT_TRUE(message.starts_with("None of the fallback platforms")) << message;
  for (const auto& key : platform_keys()) EXPECT_NE(message.find(key), std::string::npos) << key;
}

TEST(ReleaseFeed, PlatformKeysBySystem) {
  EXPECT_EQ(platform_keys_for("linux", "x86_64"), (std::vector<std::string>{"linux-x86_64-binary", "linux-x86_64"}));
  EXPECT_EQ(platform_keys_for("windows", "x86_64"),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
#if defined(__x86_64__) && defined(_WIN32)
  EXPECT_EQ(platform_keys(), platform_keys_for("windows", "x86_64"));
#elif defined(__x86_64__)
  EXPECT_EQ(platform_keys(), platform_keys_for("linux", "x86_64"));
#endif
}

TEST(ReleaseFeed, WindowsPicksTheInstallerBeforeThePlainKey) {
  auto feed = parse_release_feed(R"({"version":"1.0.0","platforms":{
      "windows-x86_64":{"url":"plain","signature":"s"},
      "windows-x86_64-nsis":{"url":"setup","signature":"s"},
      "linux-x86_64-binary":{"url":"elf","signature":"s"}}})");
  ASSERT_TRUE(feed);
  auto chosen = select_package(*feed, platform_keys_for("windows", "x86_64"));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->target, "windows-x86_64-nsis");
  EXPECT_EQ(chosen->package.url, "setup");
}

TEST(Rfc3339, DateTimes) {
  const std::pair<const char*, bool> cases[] = {
      {"2026-12-17T04:58:00Z", true},      {"2026-12-17t04:58:00z", true},
      {"2026-12-17T04:58:00.5-07:30", true}, {"2024-02-29T23:59:60Z", true},
      {"2026-12-17 04:58:00Z", true},      {"2023-02-29T00:00:00Z", false},
      {"2026-13-01T00:00:00Z", false},     {"2026-12-17T24:00:00Z", false},
      {"2026-12-17T04:58:00", false},      {"2026-12-17T04:58Z", false},
      {"2026-12-17T04:58:00.Z", false},    {"2026-12-17T04:58:00+0100", false},
      {"2026-12-17", false},               {"2026-12-17T04:58:00Zjunk", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_rfc3339_date_time(text), valid) << text;
}

}  // namespace
