// Where a download is written, decided the same way by both runtimes around the window's hook.
#include "download_destination.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace platform::detail {
namespace {

namespace fs = std::filesystem;

class DownloadDestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("velvaro-download-destination-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  DownloadRequested request(fs::path destination, bool created) const {
    return DownloadRequested{*Url::parse("https://a.example/f.bin"), std::move(destination), created};
  }
  fs::path folder_;
};

TEST_F(DownloadDestinationTest, ProposalsNameAFileInTheFolder) {
  struct Case {
    fs::path proposed;
    fs::path name;
  };
  std::vector<Case> cases{{"report.pdf", "report.pdf"},
                          {"a/b/c.pdf", "c.pdf"},
                          {"../../x.txt", "x.txt"},
                          {"", "download"},
                          {".", "download"},
                          {"..", "download"},
                          {"a/..", "download"},
                          {"dir/", "download"}};
  if (fs::path::preferred_separator == '\\') cases.push_back({"C:\\Users\\me\\Downloads\\r.pdf", "r.pdf"});
  for (const auto& c : cases)
    EXPECT_EQ(proposed_download_path(folder_, c.proposed), folder_ / c.name) << c.proposed.string();
}

TEST_F(DownloadDestinationTest, WritesOnlyWhereNothingIsOrIntoTheHooksEmptyPlaceholder) {
  enum class There { Nothing, EmptyFile, FileWithContent, Folder, DanglingLink };
  struct Case {
    const char* what;
    There there;
    bool created;      // the hook says it created the file for this download
    bool relative;     // the hook left a name, not a path
    bool goes;         // the download goes ahead
    bool placeholder;  // ... into the hook's placeholder
  };
  const Case cases[] = {
      {"free name, relative", There::Nothing, false, true, true, false},
      {"free name, absolute", There::Nothing, false, false, true, false},
      {"hook's placeholder", There::EmptyFile, true, false, true, true},
      {"hook's placeholder, relative", There::EmptyFile, true, true, true, true},
      {"placeholder gone again", There::Nothing, true, false, true, false},
      {"someone else's empty file", There::EmptyFile, false, false, false, false},
      {"existing file", There::FileWithContent, false, false, false, false},
      {"existing file the hook claims", There::FileWithContent, true, true, false, false},
      {"folder", There::Folder, true, false, false, false},
      {"dangling link", There::DanglingLink, false, false, false, false},
      {"dangling link the hook claims", There::DanglingLink, true, false, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path name = "file-" + std::to_string(n++) + ".bin";
    const fs::path path = folder_ / name;
    switch (c.there) {
      case There::Nothing:
        break;
      case There::EmptyFile:
        write(path, "");
        break;
      case There::FileWithContent:
        write(path, "older");
        break;
      case There::Folder:
        fs::create_directory(path);
        break;
      case There::DanglingLink: {
        std::error_code ec;
        fs::create_symlink(folder_ / "nowhere", path, ec);
        if (ec) continue;  // no links here (Wine, Windows without the privilege)
        break;
      }
    }
    auto dest = resolve_download_destination(request(c.relative ? name : path, c.created), folder_);
    ASSERT_EQ(dest.has_value(), c.goes) << c.what;
    if (dest) {
      EXPECT_EQ(dest->path, path) << c.what;
      EXPECT_EQ(dest->placeholder, c.placeholder) << c.what;
    }
    if (c.there == There::FileWithContent) {
      EXPECT_EQ(read(path), "older") << c.what;
    }
  }
}

TEST_F(DownloadDestinationTest, AFailedDownloadRemovesOnlyTheEmptyPlaceholder) {
  const fs::path placeholder = folder_ / "report.pdf";
  write(placeholder, "");
  auto dest = resolve_download_destination(request(placeholder, true), folder_);
  ASSERT_TRUE(dest && dest->placeholder);
  discard_download_placeholder(*dest);
  EXPECT_FALSE(fs::exists(placeholder));

  // Written to after all: what is there stays.
  write(placeholder, "");
  dest = resolve_download_destination(request(placeholder, true), folder_);
  ASSERT_TRUE(dest && dest->placeholder);
  write(placeholder, "partial");
  discard_download_placeholder(*dest);
  EXPECT_EQ(read(placeholder), "partial");

  // Not the hook's file: an empty file there later is not the runtime's to remove.
  const fs::path free_name = folder_ / "other.pdf";
  dest = resolve_download_destination(request(free_name, false), folder_);
  ASSERT_TRUE(dest && !dest->placeholder);
  write(free_name, "");
  discard_download_placeholder(*dest);
  EXPECT_TRUE(fs::exists(free_name));
}

}  // namespace
}  // namespace platform::detail
