#include <gtest/gtest.h>

#include <sys/stat.h>

#include "install_linux.h"
#include "tar_builder.h"
#include "test_files.h"
#include "update_package.h"

namespace {

using namespace platform::updater;
using updater_test::gzip;
using updater_test::tar_end;
using updater_test::tar_entry;

const std::string kElf = std::string("\x7f" "ELF", 4) + std::string(600, 'n');

TEST(UpdatePackage, FindsTheExecutable) {
  struct Case {
    const char* name;
    std::string package;
  };
  const Case cases[] = {
      {"bare executable", kElf},
      {"only file", gzip(tar_entry("velvaro-1.0/any-name", kElf) + tar_end())},
      {"named like the running executable",
       gzip(tar_entry("dir/", "", '5') + tar_entry("dir/README", "read me") + tar_entry("dir/velvaro", kElf) +
            tar_end())},
      {"pax header skipped", gzip(tar_entry("PaxHeaders/velvaro", "30 path=velvaro\n", 'x') +
                                  tar_entry("velvaro", kElf) + tar_end())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto binary = extract_executable(c.package, "velvaro");
    ASSERT_TRUE(binary) << binary.error().message;
    EXPECT_EQ(*binary, kElf);
  }
}

TEST(UpdatePackage, ReadsArchivesOfTheTarTool) {
  updater_test::TempDir dir;
  std::filesystem::create_directories(dir / "release" / "velvaro-1.0");
  updater_test::write_file(dir / "release" / "velvaro-1.0" / "velvaro", kElf);
  updater_test::write_file(dir / "release" / "velvaro-1.0" / "LICENSE", "text");
  for (const char* format : {"gnu", "ustar", "pax"}) {
    SCOPED_TRACE(format);
    auto archive = dir / (std::string(format) + ".tar.gz");
    ASSERT_TRUE(updater_test::run_quietly("tar --format=" + std::string(format) + " -C " +
                                          updater_test::shell_quote((dir / "release").string()) + " -czf " +
                                          updater_test::shell_quote(archive.string()) + " velvaro-1.0"));
    auto binary = extract_executable(updater_test::read_file(archive), "velvaro");
    ASSERT_TRUE(binary) << binary.error().message;
    EXPECT_EQ(*binary, kElf);
  }
}

TEST(UpdatePackage, RejectsEverythingElse) {
  std::string good_tar = tar_entry("velvaro", kElf) + tar_end();
  std::string bad_checksum = good_tar;
  bad_checksum[148] = '7';
  std::string gz = gzip(good_tar);
  struct Case {
    const char* name;
    std::string package;
  };
  const Case cases[] = {
      {"empty", ""},
      {"script", "#!/bin/sh\necho hi\n"},
      {"plain tar", good_tar},
      {"truncated gzip", gz.substr(0, gz.size() / 2)},
      {"gzip of garbage", gzip("not a tar archive")},
      {"truncated tar", gzip(good_tar.substr(0, 700))},
      {"bad checksum", gzip(bad_checksum)},
      {"parent folder", gzip(tar_entry("../velvaro", kElf) + tar_end())},
      {"absolute path", gzip(tar_entry("/usr/bin/velvaro", kElf) + tar_end())},
      {"symlink", gzip(tar_entry("link", "", '2') + tar_entry("velvaro", kElf) + tar_end())},
      {"two files, none named so", gzip(tar_entry("a", kElf) + tar_entry("b", kElf) + tar_end())},
      {"named file is no ELF", gzip(tar_entry("velvaro", "#!/bin/sh\n") + tar_end())},
      {"empty archive", gzip(tar_end())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto binary = extract_executable(c.package, "velvaro");
    ASSERT_FALSE(binary);
    EXPECT_EQ(binary.error().message, kInvalidBinaryFormat);
  }
}

TEST(InstallPackage, ReplacesTheExecutableAndKeepsItsMode) {
  updater_test::TempDir dir;
  auto exe = dir / "velvaro";
  updater_test::write_file(exe, "old");
  ASSERT_EQ(chmod(exe.c_str(), 0751), 0);

  ASSERT_TRUE(install_package(gzip(tar_entry("velvaro", kElf, '0', 0600) + tar_end()), exe));
  EXPECT_EQ(updater_test::read_file(exe), kElf);
  struct stat st {};
  ASSERT_EQ(stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  // Nothing left behind beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(InstallPackage, FailuresLeaveTheExecutableAlone) {
  updater_test::TempDir dir;
  auto exe = dir / "velvaro";
  updater_test::write_file(exe, "old");

  auto bad = install_package("not a package", exe);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, kInvalidBinaryFormat);

  // A folder where nothing can be created, not even by root.
  auto no_dir = install_package(kElf, "/proc/self/comm");
  ASSERT_FALSE(no_dir);
  EXPECT_EQ(no_dir.error().message, kTempDirFailed);

  EXPECT_EQ(updater_test::read_file(exe), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
