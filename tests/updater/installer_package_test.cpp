// The Windows update package and the installer's command line; portable, so they run on Linux too.
#include <gtest/gtest.h>

#include "installer_command_line.h"
#include "installer_package.h"
#include "tar_builder.h"
#include "update_package.h"

namespace {

using namespace platform::updater;
using updater_test::gzip;
using updater_test::tar_end;
using updater_test::tar_entry;

// "MZ", e_lfanew = 0x80 at offset 0x3c, "PE\0\0" there.
std::string pe_image(char fill = 'p') {
  std::string image(0x100, fill);
  image[0] = 'M';
  image[1] = 'Z';
  image.replace(0x3c, 4, std::string("\x80\0\0\0", 4));
  image.replace(0x80, 4, std::string("PE\0\0", 4));
  return image;
}

TEST(InstallerPackage, FindsTheInstaller) {
  const std::string pe = pe_image();
  struct Case {
    const char* name;
    std::string package;
  };
  const Case cases[] = {
      {"bare installer", pe},
      {"archive with the installer and other files",
       gzip(tar_entry("velvaro/", "", '5') + tar_entry("velvaro/README.txt", "read me") +
            tar_entry("velvaro/Velvaro-Setup.EXE", pe) + tar_end())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto installer = extract_installer(c.package);
    ASSERT_TRUE(installer) << installer.error().message;
    EXPECT_EQ(*installer, pe);
  }
}

TEST(InstallerPackage, RejectsWhatIsNoInstaller) {
  const std::string pe = pe_image();
  std::string mz_only = pe;
  mz_only.replace(0x80, 4, "NE\0\0");
  std::string header_outside = pe;
  header_outside.replace(0x3c, 4, std::string("\xfe\0\0\0", 4));
  std::string elf = std::string("\x7f" "ELF", 4) + std::string(600, 'n');
  struct Case {
    const char* name;
    std::string package;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "not an installer"},
      {"MZ without a PE header", mz_only},
      {"PE header offset past the end", header_outside},
      {"short MZ", "MZ"},
      {"ELF", elf},
      {"archive without an exe", gzip(tar_entry("velvaro", pe) + tar_end())},
      {"archive with two exes", gzip(tar_entry("a.exe", pe) + tar_entry("b.exe", pe_image('q')) + tar_end())},
      {"archive whose exe is no PE", gzip(tar_entry("setup.exe", elf) + tar_end())},
      {"corrupt gzip", gzip(tar_entry("setup.exe", pe) + tar_end()).substr(0, 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto installer = extract_installer(c.package);
    ASSERT_FALSE(installer);
    EXPECT_EQ(installer.error().message, kInvalidBinaryFormat);
  }
}

TEST(InstallerCommandLine, SwitchesThenTheProgramsArguments) {
  EXPECT_EQ(installer_parameters({}), "/P /R /UPDATE /ARGS");
  EXPECT_EQ(installer_parameters({"velvaro://my-space", "/S"}), R"(/P /R /UPDATE /ARGS "velvaro://my-space" "/S")");
}

}  // namespace
