#include <gio/gio.h>
#include <gtest/gtest.h>

#include "scheme_registration.h"
#include "temp_home.h"

using namespace platform::services;
using services_test::read_text;
using services_test::TempHome;
using services_test::write_text;

namespace {

std::string key_value(const std::filesystem::path& file, const char* group, const char* key) {
  GKeyFile* keys = g_key_file_new();
  std::string out;
  if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* value = g_key_file_get_value(keys, group, key, nullptr);
    out = value ? value : "";
    g_free(value);
  }
  g_key_file_unref(keys);
  return out;
}

const SchemeHandler kHandler{"app.velvaro.desktop.desktop", "Velvaro", "/opt/velvaro/velvaro", {"velvaro"}};

}  // namespace

TEST(SchemeRegistration, WritesTheHandlerEntryAndTheDefault) {
  TempHome home;
  ASSERT_TRUE(register_scheme_handler(kHandler));
  const auto entry = home.data() / "applications" / "app.velvaro.desktop.desktop";
  EXPECT_EQ(key_value(entry, "Desktop Entry", "MimeType"), "x-scheme-handler/velvaro;");
  const auto mimeapps = home.config() / "mimeapps.list";
  EXPECT_EQ(key_value(mimeapps, "Default Applications", "x-scheme-handler/velvaro"), "app.velvaro.desktop.desktop");
  EXPECT_EQ(key_value(mimeapps, "Added Associations", "x-scheme-handler/velvaro"), "app.velvaro.desktop.desktop;");
}

TEST(SchemeRegistration, KeepsEveryOtherEntryOfMimeappsList) {
  TempHome home;
  const auto mimeapps = home.config() / "mimeapps.list";
  write_text(mimeapps,
             "# my associations\n"
             "[Default Applications]\n"
             "text/html=browser.desktop\n"
             "x-scheme-handler/velvaro=old.desktop\n"
             "[Added Associations]\n"
             "x-scheme-handler/velvaro=old.desktop;\n"
             "image/png=viewer.desktop;\n"
             "[Removed Associations]\n"
             "text/plain=editor.desktop;\n");
  ASSERT_TRUE(set_default_scheme_handler(mimeapps, {"velvaro"}, "app.velvaro.desktop.desktop"));
  ASSERT_TRUE(set_default_scheme_handler(mimeapps, {"velvaro"}, "app.velvaro.desktop.desktop"));
  EXPECT_EQ(key_value(mimeapps, "Default Applications", "text/html"), "browser.desktop");
  EXPECT_EQ(key_value(mimeapps, "Default Applications", "x-scheme-handler/velvaro"), "app.velvaro.desktop.desktop");
  EXPECT_EQ(key_value(mimeapps, "Added Associations", "x-scheme-handler/velvaro"),
            "app.velvaro.desktop.desktop;old.desktop;");
  EXPECT_EQ(key_value(mimeapps, "Added Associations", "image/png"), "viewer.desktop;");
  EXPECT_EQ(key_value(mimeapps, "Removed Associations", "text/plain"), "editor.desktop;");
  EXPECT_NE(read_text(mimeapps).find("# my associations"), std::string::npos);
}

TEST(SchemeRegistration, LeavesAnUnreadableMimeappsListAlone) {
  TempHome home;
  const auto mimeapps = home.config() / "mimeapps.list";
  const std::string broken = "this is [not a key file\n=\n";
  write_text(mimeapps, broken);
  EXPECT_FALSE(set_default_scheme_handler(mimeapps, {"velvaro"}, "app.velvaro.desktop.desktop"));
  EXPECT_EQ(read_text(mimeapps), broken);
}

TEST(SchemeRegistration, GioFindsTheRegisteredHandler) {
  TempHome home;
  // GIO skips entries whose program does not exist.
  ASSERT_TRUE(register_scheme_handler({"app.velvaro.desktop.desktop", "Velvaro", "/bin/true", {"velvaro"}}));
  GAppInfo* info = g_app_info_get_default_for_uri_scheme("velvaro");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(g_app_info_get_id(info), "app.velvaro.desktop.desktop");
  g_object_unref(info);
}
