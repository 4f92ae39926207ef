// Desktop entries as a desktop reads them back: GLib's key-file parser for the value escapes, then
// shell-style argument splitting for the Exec quoting, with %% standing for a literal %.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "autostart_entry.h"
#include "desktop_entry.h"
#include "scheme_registration.h"
#include "temp_home.h"

using namespace platform::services;

namespace {

struct ParsedEntry {
  std::string name;
  std::vector<std::string> exec;
  std::string mime_type;
};

ParsedEntry parse_entry(const std::string& text) {
  ParsedEntry parsed;
  GKeyFile* keys = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_data(keys, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) << text;
  auto take = [&](const char* key) {
    gchar* value = g_key_file_get_string(keys, "Desktop Entry", key, nullptr);
    std::string out = value ? value : "";
    g_free(value);
    return out;
  };
  parsed.name = take("Name");
  parsed.mime_type = take("MimeType");
  std::string exec = take("Exec");
  // Field codes: %u is the link (drop it here), %% a literal percent sign.
  std::string expanded;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%' && i + 1 < exec.size()) {
      if (exec[i + 1] == '%') expanded += '%';
      ++i;
      continue;
    }
    expanded += exec[i];
  }
  gchar** argv = nullptr;
  gint argc = 0;
  EXPECT_TRUE(g_shell_parse_argv(expanded.c_str(), &argc, &argv, nullptr)) << exec;
  for (gint i = 0; i < argc; ++i) parsed.exec.emplace_back(argv[i]);
  g_strfreev(argv);
  g_key_file_unref(keys);
  return parsed;
}

const char* const kAwkwardPaths[] = {
    "/opt/velvaro/velvaro",
    "/home/u/My Apps/velvaro",
    "/home/u/\"quoted\"/velvaro",
    "/home/u/back\\slash/velvaro",
    "/home/u/$HOME/velvaro",
    "/home/u/100%/velvaro",
    "/home/u/`tick`/velvaro",
    " /leading space/velvaro",
    "/home/u/tab\there/velvaro",
    "/home/u/ümlaut/velvaro",
};

}  // namespace

TEST(DesktopEntry, ExecOfTheAutostartEntryNamesExactlyTheExecutable) {
  for (const char* path : kAwkwardPaths) {
    auto text = autostart_entry_text({"Velvaro", path, {}});
    ASSERT_TRUE(text);
    auto parsed = parse_entry(*text);
    EXPECT_EQ(parsed.exec, std::vector<std::string>{path}) << *text;
    EXPECT_EQ(parsed.name, "Velvaro");
  }
  auto with_args = parse_entry(*autostart_entry_text({"Velvaro", "/bin/v", {"--a b", "%u"}}));
  EXPECT_EQ(with_args.exec, (std::vector<std::string>{"/bin/v", "--a b", "%u"}));
}

TEST(DesktopEntry, SchemeHandlerEntryPassesTheLinkAsOneArgument) {
  for (const char* path : kAwkwardPaths) {
    auto text = scheme_handler_entry_text({"app.velvaro.desktop.desktop", "Velvaro", path, {"velvaro"}});
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(" %u\n"), std::string::npos);
    auto parsed = parse_entry(*text);
    EXPECT_EQ(parsed.exec, std::vector<std::string>{path});
    EXPECT_EQ(parsed.mime_type, "x-scheme-handler/velvaro;");
  }
}

TEST(DesktopEntry, RefusesTextThatIsNotUtf8) {
  EXPECT_FALSE(autostart_entry_text({"Velvaro", "/opt/\xff/velvaro", {}}));
  EXPECT_FALSE(desktop_entry_text({{"Name", "\xc3"}}));
}
