// Per-user folders from the environment, and the page's pure path operations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/app.h"
#include "platform_mock/mock.h"

namespace {

using platform::Json;

// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for one test.
class TempEnv {
 public:
  TempEnv() : root_(std::filesystem::temp_directory_path() / ("core-path-" + std::to_string(::getpid()))) {
    save("HOME");
    save("XDG_CONFIG_HOME");
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "home");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ~TempEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::filesystem::remove_all(root_);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  void save(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

platform::App make_app(const std::vector<std::string>& granted = {}) {
  auto context = platform_mock::test_context();
  platform_mock::grant(context.access_table, granted, "local");
  platform::Builder builder;
  builder.setup([](platform::App& app) -> platform::Status {
    auto window = platform::WindowBuilder(app, "main", platform::LocalPage{"index.html"}).build();
    if (!window) return std::unexpected(window.error());
    return {};
  });
  auto app = builder.build(std::move(context), {"/bin/test"});
  EXPECT_TRUE(app && platform_mock::start(*app));
  return *app;
}

TEST(PathResolver, ConfigAndDownloadsFollowTheXdgRules) {
  TempEnv env;
  auto app = make_app();
  auto home = env.root() / "home";
  EXPECT_EQ(*app.path().app_config_dir(), home / ".config" / "app.velvaro.test");
  EXPECT_EQ(*app.path().download_dir(), home / "Downloads");

  ::setenv("XDG_CONFIG_HOME", (env.root() / "cfg").c_str(), 1);
  EXPECT_EQ(*app.path().app_config_dir(), env.root() / "cfg" / "app.velvaro.test");
  std::filesystem::create_directories(env.root() / "cfg");
  std::ofstream(env.root() / "cfg" / "user-dirs.dirs")
      << "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Heruntergeladen\"\n";
  EXPECT_EQ(*app.path().download_dir(), home / "Heruntergeladen");

  // A relative XDG_CONFIG_HOME is ignored, as the base-directory rules say.
  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  EXPECT_EQ(*app.path().app_config_dir(), home / ".config" / "app.velvaro.test");
  ::unsetenv("HOME");
  EXPECT_FALSE(app.path().app_config_dir());
  EXPECT_FALSE(app.path().download_dir());
  EXPECT_FALSE(app.path().temp_dir().empty());
}

TEST(PageModules, PathOperationsAreTextOnly) {
  const std::vector<std::string> ops = {
      "plugin:path|basename",    "plugin:path|dirname", "plugin:path|extname",
      "plugin:path|is_absolute", "plugin:path|join",    "plugin:path|normalize",
      "plugin:app|name",         "plugin:app|version",  "plugin:app|identifier"};
  auto app = make_app(ops);
  auto& rt = platform_mock::runtime(app);
  struct Case {
    const char* command;
    Json args;
    Json result;  // null with error=true: rejected
    bool error = false;
  };
  const Case cases[] = {
      {"plugin:path|basename", {{"path", "/a/b/file.tar.gz"}}, "file.tar.gz"},
      {"plugin:path|basename", {{"path", "/a/b/file.txt"}, {"ext", ".txt"}}, "file"},
      {"plugin:path|basename", {{"path", "/a/b/"}}, "b"},
      {"plugin:path|dirname", {{"path", "/a/b/c"}}, "/a/b"},
      {"plugin:path|dirname", {{"path", "/a"}}, "/"},
      {"plugin:path|dirname", {{"path", "a"}}, "."},
      {"plugin:path|extname", {{"path", "/a/file.tar.gz"}}, "gz"},
      {"plugin:path|extname", {{"path", "/a/.hidden"}}, nullptr, true},
      {"plugin:path|is_absolute", {{"path", "/x"}}, true},
      {"plugin:path|is_absolute", {{"path", "x/y"}}, false},
      {"plugin:path|join", {{"paths", {"a", "b/../c", "d"}}}, "a/c/d"},
      {"plugin:path|join", {{"paths", {"a", "/abs", "d"}}}, "/abs/d"},
      {"plugin:path|normalize", {{"path", "/a//b/./c/.."}}, "/a/b"},
      {"plugin:path|normalize", {{"path", 5}}, nullptr, true},
      {"plugin:app|name", Json::object(), "Test"},
      {"plugin:app|version", Json::object(), "0.1.0"},
      {"plugin:app|identifier", Json::object(), "app.velvaro.test"},
  };
  for (const auto& c : cases) {
    auto answer = rt.invoke("main", c.command, c.args, platform_mock::local());
    ASSERT_TRUE(answer->answered()) << c.command << " " << c.args;
    EXPECT_EQ(answer->ok(), !c.error) << c.command << " " << c.args << " -> " << answer->value();
    if (!c.error) {
      EXPECT_EQ(answer->value(), c.result) << c.command << " " << c.args;
    }
  }
}

}  // namespace
