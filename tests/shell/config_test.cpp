// config.json to server URL and origin: every case writes a real file into a temporary folder.
#include <gtest/gtest.h>

#ifndef _WIN32  // named pipes and links: POSIX only here
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "config.h"
#include "defaults.h"
#include "temp_home.h"

namespace velvaro {
namespace {

const std::string kDefault = "<default>";

struct ConfigCase {
  const char* name;
  std::optional<std::string> file;  // none: no config.json at all
  std::string url;                  // kDefault: DEFAULT_SERVER_URL
  std::string origin;               // kDefault: DEFAULT_SERVER_URL's text
};

const ConfigCase kCases[] = {
    {"no file", std::nullopt, kDefault, kDefault},
    {"empty file", "", kDefault, kDefault},
    {"empty object", "{}", kDefault, kDefault},
    {"empty array", "[]", kDefault, kDefault},
    {"null url", R"({"serverUrl":null})", kDefault, kDefault},
    {"array of null", "[null]", kDefault, kDefault},
    {"top-level null", "null", kDefault, kDefault},
    {"empty url", R"({"serverUrl":""})", kDefault, kDefault},
    {"only blanks and slashes", R"({"serverUrl":" // / \t"})", kDefault, kDefault},
    {"number", R"({"serverUrl":42})", kDefault, kDefault},
    {"object as url", R"({"serverUrl":{"a":"https://a.example"}})", kDefault, kDefault},
    {"array as url", R"({"serverUrl":["https://a.example"]})", kDefault, kDefault},
    {"bare string", R"("https://a.example")", kDefault, kDefault},
    {"trailing comma", R"({"serverUrl":"https://a.example"},)", kDefault, kDefault},
    {"trailing letter", R"({"serverUrl":"https://a.example"} x)", kDefault, kDefault},
    {"trailing form feed", "{\"serverUrl\":\"https://a.example\"}\f", kDefault, kDefault},
    {"repeated key, same value", R"({"serverUrl":"https://a.example","serverUrl":"https://a.example"})", kDefault,
     kDefault},
    {"repeated key, null first", R"({"serverUrl":null,"serverUrl":"https://a.example"})", kDefault, kDefault},
    {"byte-order mark", "\xEF\xBB\xBF{\"serverUrl\":\"https://a.example\"}", kDefault, kDefault},
    {"two-element array", R"(["https://a.example",null])", kDefault, kDefault},
    {"invalid UTF-8 in a skipped member", "{\"x\":\"\xC3\x28\",\"serverUrl\":\"https://a.example\"}", kDefault,
     kDefault},
    {"comment", "{\"serverUrl\":\"https://a.example\"} // x", kDefault, kDefault},
    {"other keys skipped", R"({"a":[1,{"b":true}],"serverUrl":"https://a.example","ServerUrl":5,"c":null})",
     "https://a.example", "https://a.example"},
    {"huge numbers in skipped members", R"({"x":1e400,"y":[-1e400,123456789012345678901234567890],"serverUrl":"https://a.example","z":{"w":1E+999}})",
     "https://a.example", "https://a.example"},
    {"huge number before the url in the array form", R"([1e400])", kDefault, kDefault},
    {"huge number as url", R"({"serverUrl":1e400})", kDefault, kDefault},
    {"malformed number in a skipped member", R"({"x":1e,"serverUrl":"https://a.example"})", kDefault, kDefault},
    {"unclosed object", R"({"serverUrl":"https://a.example")", kDefault, kDefault},
    {"empty containers skipped", R"({"x":{},"y":[],"serverUrl":"https://a.example"})", "https://a.example",
     "https://a.example"},
    {"repeated key inside a skipped member", R"({"x":{"a":1,"a":2},"serverUrl":"https://a.example"})",
     "https://a.example", "https://a.example"},
    {"white space around the file", " \r\n\t{\"serverUrl\":\"http://a.example\"}\n ", "http://a.example",
     "http://a.example"},
    {"one-element array", R"(["https://a.example"])", "https://a.example", "https://a.example"},
    {"escaped key", R"({"server\u0055rl":"https://a.example"})", "https://a.example", "https://a.example"},
    {"trimmed, both slashes gone", R"({"serverUrl":" \t\n https://a.example/x y// \r\n"})",
     "https://a.example/x y", "https://a.example"},
    {"blank before the slash stays", R"({"serverUrl":"https://a.example /"})", "https://a.example ",
     "https://a.example"},
    {"Unicode white space", R"({"serverUrl":"\u3000\u00a0https://a.example\u2028\u0085"})", "https://a.example",
     "https://a.example"},
    {"no-break space inside stays", R"({"serverUrl":"https://a.example/a\u00a0b"})", "https://a.example/a\xC2\xA0" "b",
     "https://a.example"},
    {"upper-case scheme", R"({"serverUrl":"HTTPS://a.example"})", kDefault, kDefault},
    {"mixed-case scheme", R"({"serverUrl":"Http://a.example"})", kDefault, kDefault},
    {"scheme alone", R"({"serverUrl":"https://"})", kDefault, kDefault},
    {"one slash", R"({"serverUrl":"https:/a.example"})", kDefault, kDefault},
    {"other scheme", R"({"serverUrl":"ftp://a.example"})", kDefault, kDefault},
    {"bare host", R"({"serverUrl":"a.example"})", kDefault, kDefault},
    {"path kept, origin without it", R"({"serverUrl":"https://a.example/base/"})", "https://a.example/base",
     "https://a.example"},
    {"default port dropped from origin", R"({"serverUrl":"https://a.example:443"})", "https://a.example:443",
     "https://a.example"},
    {"other port kept", R"({"serverUrl":"https://a.example:8443/"})", "https://a.example:8443",
     "https://a.example:8443"},
    {"upper-case host", R"({"serverUrl":"https://A.Example"})", "https://A.Example", "https://a.example"},
    {"blank in host", R"({"serverUrl":"https://a b.example"})", "https://a b.example", kDefault},
    {"port out of range", R"({"serverUrl":"http://a.example:70000"})", "http://a.example:70000", kDefault},
    {"address", R"({"serverUrl":"http://127.0.0.1:47615"})", "http://127.0.0.1:47615", "http://127.0.0.1:47615"},
};

class ConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigTest, SettlesUrlAndOrigin) {
  const ConfigCase& c = GetParam();
  testing::TempHome home;
  std::filesystem::create_directories(home.config_dir());
  if (c.file) std::ofstream(home.config_dir() / "config.json", std::ios::binary) << *c.file;

  std::string url = settle_server_url(read_server_url(home.config_dir()));
  std::string origin = server_origin(url);

  std::string want_url = c.url == kDefault ? std::string(DEFAULT_SERVER_URL) : c.url;
  std::string want_origin = c.origin == kDefault ? std::string(DEFAULT_SERVER_URL) : c.origin;
  EXPECT_EQ(url, want_url);
  EXPECT_EQ(origin, want_origin);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigTest, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<ConfigCase>& param_info) {
  std::string name;
  for (char ch : std::string(param_info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(ConfigDefault, IsAnHttpsOriginOfThirtyCharacters) {
  EXPECT_EQ(DEFAULT_SERVER_URL.size(), 30u);
  EXPECT_TRUE(DEFAULT_SERVER_URL.starts_with("https://"));
  EXPECT_EQ(server_origin(DEFAULT_SERVER_URL), DEFAULT_SERVER_URL);
}

TEST(ConfigFile, AFolderNamedConfigJsonCountsAsNoUrl) {
  testing::TempHome home;
  std::filesystem::create_directories(home.config_dir() / "config.json");
  EXPECT_EQ(read_server_url(home.config_dir()), std::nullopt);
}

// Reads config.json on a thread; a read still blocked after the deadline is released by opening the
// pipe for writing, so the test fails instead of hanging.
std::optional<std::optional<std::string>> read_with_deadline(const std::filesystem::path& dir) {
  auto result = std::async(std::launch::async, [&] { return read_server_url(dir); });
  if (result.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return result.get();
#ifndef _WIN32
  int writer = ::open((dir / "config.json").c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
#endif
  result.wait();
  return std::nullopt;
}

TEST(ConfigFile, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
  const std::string valid = R"({"serverUrl":"https://a.example"})";
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;  // creates dir/config.json
    std::optional<std::string> url;
  };
  const Case cases[] = {
#ifndef _WIN32
      {"named pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt},
      {"link to an endless device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
       std::nullopt},
      {"link to a regular file",
       [&](const auto& p) {
         std::ofstream(p.parent_path() / "real.json", std::ios::binary) << valid;
         std::filesystem::create_symlink("real.json", p);
       },
       "https://a.example"},
#endif
      {"exactly 1 MiB", [&](const auto& p) { std::ofstream(p, std::ios::binary) << valid << std::string((1 << 20) - valid.size(), ' '); },
       "https://a.example"},
      {"one byte more", [&](const auto& p) { std::ofstream(p, std::ios::binary) << valid << std::string((1 << 20) - valid.size() + 1, ' '); },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    std::filesystem::create_directories(home.config_dir());
    c.make(home.config_dir() / "config.json");
    auto read = read_with_deadline(home.config_dir());
    ASSERT_TRUE(read.has_value()) << "reading config.json blocked";
    EXPECT_EQ(*read, c.url);
  }
}

}  // namespace
}  // namespace velvaro
