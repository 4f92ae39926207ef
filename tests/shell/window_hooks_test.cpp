// What main may show, what goes to the system's handler, and where downloads land.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "defaults.h"
#include "downloads.h"
#include "shell_app.h"

namespace {

namespace fs = std::filesystem;
using velvaro::testing::ShellApp;

const std::string kServer(velvaro::DEFAULT_SERVER_URL);

struct Started {
  ShellApp shell;
  Started() { EXPECT_TRUE(shell.start()); }
  std::vector<std::string>& opened() { return shell.mock<platform_mock::MockOpener>().opened; }
};

TEST(WindowHooks, NavigationAndNewWindowDecisions) {
  struct Case {
    std::string url;
    bool stays;                // navigation: main goes there
    std::string opened;        // navigation: handed to the system's handler ("" = nothing)
    std::string window_opened; // new-window request: handed to the system's handler
  };
  const std::vector<Case> cases = {
      {kServer + "/app?x=1#y", true, "", kServer + "/app?x=1#y"},
      {"https://ondaro.velvaro.example:8443/app", false, "https://ondaro.velvaro.example:8443/app",
       "https://ondaro.velvaro.example:8443/app"},
      {"https://other.example/", false, "https://other.example/", "https://other.example/"},
      {"HTTPS://Other.Example/Path", false, "https://other.example/Path", "https://other.example/Path"},
      // Only the framework's own scheme and host together are internal: loopback servers are outside pages.
      {"http://localhost/index.html", false, "http://localhost/index.html", "http://localhost/index.html"},
      {"https://localhost:1234/x", false, "https://localhost:1234/x", "https://localhost:1234/x"},
      {"http://127.0.0.1:5173/", false, "http://127.0.0.1:5173/", "http://127.0.0.1:5173/"},
      {"vxapp://localhost/index.html", true, "", ""},
      {"vxapp://LOCALHOST/index.html", false, "", ""},
      {"vxapp://elsewhere/index.html", false, "", ""},
      {"vxapp://localhost:8080/index.html", false, "", ""},
      {"about:blank", true, "", ""},
      {"data:text/plain,hi", true, "", ""},
      {"blob:https://ondaro.velvaro.example/1234", true, "", ""},
      {"mailto:team@velvaro.example", false, "mailto:team@velvaro.example", "mailto:team@velvaro.example"},
      {"tel:+49123", false, "", ""},
      {"file:///etc/passwd", false, "", ""},
      {"ftp://files.example/x", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Started s;
    const std::string before = s.shell.rt().window("main")->url;
    EXPECT_EQ(s.shell.rt().navigate("main", c.url), c.stays);
    if (!c.stays) {
      EXPECT_EQ(s.shell.rt().window("main")->url, before);
    }
    EXPECT_EQ(s.opened(), c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});

    s.opened().clear();
    s.shell.rt().clear_operations();
    s.shell.rt().request_new_window("main", c.url);
    EXPECT_EQ(s.opened(), c.window_opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.window_opened});
    EXPECT_FALSE(s.shell.rt().find("create_window"));
  }
}

// A fresh folder with the given files.
struct Folder {
  velvaro::testing::TempHome home;
  fs::path dir = home.root() / "dl";
  explicit Folder(const std::vector<std::string>& files) {
    fs::create_directories(dir);
    for (const auto& f : files) std::ofstream(dir / f) << "x";
  }
};

std::string destination_for(const std::string& url_text, const Folder& folder) {
  auto url = platform::Url::parse(url_text);
  EXPECT_TRUE(url) << url_text;
  const fs::path chosen = velvaro::choose_download_destination(folder.dir, velvaro::download_base_name(*url)).path;
  EXPECT_EQ(chosen.parent_path(), folder.dir) << url_text;
  return chosen.filename().string();
}

TEST(Downloads, NamesFromTheUrl) {
  struct Case {
    std::string url;
    std::vector<std::string> present;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"https://dl.example/files/report.pdf", {}, "report.pdf"},
      {"https://dl.example/files/report.pdf", {"report.pdf"}, "report (1).pdf"},
      {"https://dl.example/files/report.pdf", {"report.pdf", "report (1).pdf"}, "report (2).pdf"},
      {"https://dl.example/files/report.pdf", {"report.pdf", "report (2).pdf"}, "report (1).pdf"},
      {"https://dl.example/files/archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {"https://dl.example/files/.env", {".env"}, ".env (1)"},
      {"https://dl.example/files/README", {"README"}, "README (1)"},
      {"https://dl.example/files/name.", {"name."}, "name (1)."},
      {"https://dl.example/files/Q3%20Report.pdf", {}, "Q3%20Report.pdf"},
      {"https://dl.example/files/", {}, "files"},
      {"https://dl.example/a//b//", {}, "b"},
      {"https://dl.example/", {}, "download"},
      {"https://dl.example/", {"download"}, "download (1)"},
      {"https://dl.example/x?name=evil.exe#frag", {}, "x"},
      {"data:text/plain,hello", {}, "download"},
      {"data:text/plain,hello", {"download", "download (1)"}, "download (2)"},
      {"blob:https://dl.example/4c1f", {}, "download"},
      {"https://dl.example/files/C:", {}, "download"},       // a drive prefix has no file-name part
      {"https://dl.example/files/C:evil.txt", {}, "evil.txt"},
      {"https://dl.example/files/a:b.txt", {}, "b.txt"},
      {"https://dl.example/files/%2e%2e", {}, "download"},    // the URL parser resolves dot segments
      {"https://dl.example/files/..%2f..%2fx", {}, "..%2f..%2fx"},
      {"foo://dl.example/dir/sub\\name.txt", {}, "name.txt"},  // a Windows path's separators
      {"foo://dl.example/dir/sub\\..", {}, "download"},
      {"foo://dl.example/dir/a<b>|c.txt", {}, "a%3Cb%3E|c.txt"},  // as the URL carries it, not cleaned
  };
  for (const auto& c : cases) {
    Folder folder(c.present);
    EXPECT_EQ(destination_for(c.url, folder), c.name) << c.url;
  }
}

TEST(Downloads, NumbersRunOutAndLinksCountAsTaken) {
  std::vector<std::string> taken = {"report.pdf"};
  for (int n = 1; n <= 999; ++n) taken.push_back("report (" + std::to_string(n) + ").pdf");
  {
    Folder folder(taken);
    EXPECT_EQ(destination_for("https://dl.example/report.pdf", folder), "report.pdf");
  }
  taken.pop_back();
  {
    Folder folder(taken);
    EXPECT_EQ(destination_for("https://dl.example/report.pdf", folder), "report (999).pdf");
  }
  {
    // A dangling link is a taken name: writing through it would leave the folder.
    Folder folder({});
    std::error_code ec;
    fs::create_symlink(folder.home.root() / "elsewhere" / "report.pdf", folder.dir / "report.pdf", ec);
    if (ec) GTEST_SKIP() << "this system makes no symbolic links (Wine): " << ec.message();
    EXPECT_EQ(destination_for("https://dl.example/report.pdf", folder), "report (1).pdf");
  }
}

// Downloads that start before any of them has written a byte still get a file each: the name is
// taken by creating the file, and what was there stays untouched.
TEST(Downloads, DownloadsStartedTogetherEachGetTheirOwnFile) {
  Started s;
  const auto path = s.shell.app().path();
  const auto downloads = path.download_dir();
  const fs::path folder = downloads ? *downloads : path.temp_dir();
  fs::create_directories(folder);
  std::ofstream(folder / "report.pdf") << "old";

  std::set<fs::path> destinations;
  for (int i = 0; i < 12; ++i) {
    auto destination = s.shell.rt().download_requested("main", "https://dl.example/files/report.pdf", "/proposed/x.pdf");
    ASSERT_TRUE(destination);
    EXPECT_TRUE(fs::is_regular_file(*destination)) << *destination;
    destinations.insert(*destination);
  }
  EXPECT_EQ(destinations.size(), 12u);
  EXPECT_EQ(destinations.count(folder / "report (12).pdf"), 1u);
  {
    std::ifstream old(folder / "report.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
  }
  // On Windows the Downloads folder is the test prefix's own, shared by the tests that follow.
  for (const auto& destination : destinations) fs::remove(destination);
  fs::remove(folder / "report.pdf");
}

TEST(Downloads, NamesTakenFromManyThreadsAtOnceAreDistinct) {
  Folder folder({"report.pdf"});
  std::vector<std::string> chosen(16);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < chosen.size(); ++i)
    threads.emplace_back([&, i] { chosen[i] = destination_for("https://dl.example/report.pdf", folder); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(chosen.begin(), chosen.end()).size(), chosen.size());
}

TEST(Downloads, HookChoosesTheFolderAndAnnouncesTheEnd) {
  Started s;
  const auto path = s.shell.app().path();
  const auto downloads = path.download_dir();
  const fs::path folder = downloads ? *downloads : path.temp_dir();
  fs::create_directories(folder);
  std::ofstream(folder / "report.pdf") << "old";

  auto destination = s.shell.rt().download_requested("main", "https://dl.example/files/report.pdf", "/proposed/else.pdf");
  ASSERT_TRUE(destination);
  EXPECT_EQ(*destination, folder / "report (1).pdf");

  s.shell.rt().download_finished("main", "https://dl.example/files/report.pdf", *destination, true);
  s.shell.rt().download_finished("main", "https://dl.example/files/report.pdf", std::nullopt, false);
  EXPECT_EQ(s.shell.notifications(),
            (std::vector<std::string>{"Download abgeschlossen|Die Datei liegt in deinem Downloads-Ordner.",
                                      "Download fehlgeschlagen|Die Datei konnte nicht gespeichert werden."}));
  fs::remove(*destination);
  fs::remove(folder / "report.pdf");
}

}  // namespace
