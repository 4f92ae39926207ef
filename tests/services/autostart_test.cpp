#include <gtest/gtest.h>

#include "autostart_entry.h"
#include "temp_home.h"

using namespace platform::services;
using services_test::read_text;
using services_test::TempHome;
using services_test::write_text;

TEST(Autostart, EnableQueryDisableUseTheEntryNamedAfterTheProduct) {
  TempHome home;
  AutostartFile file({"Velvaro", "/opt/velvaro/velvaro", {}});
  const auto entry = home.config() / "autostart" / "Velvaro.desktop";
  ASSERT_EQ(file.path(), entry);

  EXPECT_EQ(file.is_enabled(), false);
  ASSERT_TRUE(file.enable());
  EXPECT_EQ(file.is_enabled(), true);
  EXPECT_NE(read_text(entry).find("Exec=\"/opt/velvaro/velvaro\"\n"), std::string::npos);
  ASSERT_TRUE(file.enable());  // again: still one whole entry
  ASSERT_TRUE(file.disable());
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(file.is_enabled(), false);
  EXPECT_TRUE(file.disable());  // nothing to remove is no failure
}

TEST(Autostart, EntriesSwitchedOffByTheDesktopCountAsDisabled) {
  TempHome home;
  AutostartFile file({"Velvaro", "/opt/velvaro/velvaro", {}});
  const auto entry = home.config() / "autostart" / "Velvaro.desktop";
  const std::pair<const char*, bool> cases[] = {
      {"Type=Application\nExec=x\n", true},
      {"Type=Application\nExec=x\nHidden=true\n", false},
      {"Type=Application\nExec=x\nHidden=false\n", true},
      {"Type=Application\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
  };
  for (const auto& [body, enabled] : cases) {
    write_text(entry, std::string("[Desktop Entry]\n") + body);
    EXPECT_EQ(file.is_enabled(), enabled) << body;
  }
  write_text(entry, "not a key file\x01");
  EXPECT_FALSE(file.is_enabled().has_value());
}

TEST(Autostart, FailuresAreReportedAsValues) {
  TempHome home;
  // The autostart folder cannot be created where a file stands.
  write_text(home.config() / "autostart", "file");
  AutostartFile file({"Velvaro", "/opt/velvaro/velvaro", {}});
  EXPECT_FALSE(file.enable());
  EXPECT_FALSE(AutostartFile({"../Velvaro", "/x", {}}).enable());
}
