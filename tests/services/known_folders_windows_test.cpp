// The known folders and the executable's path as the system reports them, and whole-file
// replacement on Windows.
#include "known_folders_windows.h"
#include "platform/app.h"
#include "platform_mock/mock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "atomic_file.h"
#include "running_executable.h"

using namespace platform;

namespace {

std::filesystem::path environment_path(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

TEST(KnownFolders, AreTheUsersFolders) {
  auto roaming = detail::known_folder(FOLDERID_RoamingAppData);
  ASSERT_TRUE(roaming) << roaming.error().message;
  EXPECT_EQ(*roaming, environment_path(L"APPDATA"));
  auto downloads = detail::known_folder(FOLDERID_Downloads);
  ASSERT_TRUE(downloads) << downloads.error().message;
  EXPECT_EQ(*downloads, environment_path(L"USERPROFILE") / L"Downloads");
}

TEST(KnownFolders, NameTheApplicationsFolders) {
  auto context = platform_mock::test_context();
  const std::string identifier = context.config.identifier;
  Builder builder;
  auto app = builder.build(std::move(context), {"C:\\velvaro.exe"});
  ASSERT_TRUE(app);
  auto config = app->path().app_config_dir();
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(*config, environment_path(L"APPDATA") / identifier);
  auto downloads = app->path().download_dir();
  ASSERT_TRUE(downloads) << downloads.error().message;
  EXPECT_EQ(*downloads, environment_path(L"USERPROFILE") / L"Downloads");
  EXPECT_TRUE(app->path().temp_dir().is_absolute());
}

TEST(ExecutablePath, IsThisProgram) {
  auto path = running_executable_path();
  ASSERT_TRUE(path) << path.error().message;
  EXPECT_TRUE(path->is_absolute());
  EXPECT_EQ(path->extension(), L".exe");
  EXPECT_TRUE(std::filesystem::exists(*path));
}

TEST(AtomicFileWindows, ReplacesWholeFilesAndLeavesNoTemporaryFile) {
  auto dir =
      std::filesystem::temp_directory_path() / (L"velvaro-atomic-" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto file = dir / L"Zustände.json";
  ASSERT_TRUE(services::write_file_atomically(file, "first"));
  ASSERT_TRUE(services::write_file_atomically(file, "second, longer"));
  EXPECT_EQ(services::read_small_file(file, 100).value(), "second, longer");
  EXPECT_FALSE(services::read_small_file(file, 5));
  EXPECT_FALSE(services::read_small_file(dir / L"missing", 5));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);
  EXPECT_FALSE(services::write_file_atomically(dir / L"no-such-folder" / L"x", "x"));
  std::filesystem::remove_all(dir);
}
