// The Windows runtime's plain pieces: the runtime's version folder, the document scripts, the menu
// commands and icons. The restart's command-line quoting is the core's (windows_argument_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "document_scripts_webview2.h"
#include "icon_win32.h"
#include "menu_win32.h"
#include "webview2_loader.h"

namespace platform::win32 {
namespace {

TEST(RuntimeVersion, ReadsFourNumbersOnly) {
  struct Case {
    const wchar_t* text;
    std::optional<std::array<unsigned, 4>> want;
  };
  for (const Case& c : {Case{L"120.0.2210.91", std::array<unsigned, 4>{120, 0, 2210, 91}},
                        Case{L"86.0.616.0", std::array<unsigned, 4>{86, 0, 616, 0}}, Case{L"", std::nullopt},
                        Case{L"120.0.2210", std::nullopt}, Case{L"120.0.2210.91.1", std::nullopt},
                        Case{L"120..2210.91", std::nullopt}, Case{L"120.0.2210.x", std::nullopt},
                        Case{L"Application", std::nullopt}, Case{L"99999999999.0.0.0", std::nullopt}}) {
    SCOPED_TRACE(narrow(c.text));
    EXPECT_EQ(parse_runtime_version(c.text), c.want);
  }
}

TEST(DocumentScripts, EveryScriptIsForTheTopDocumentAndTheChannelComesFirst) {
  std::vector<std::string_view> page_scripts{"/*api*/", "/*service*/"};
  auto scripts = document_scripts("tok123", "main", page_scripts, "/*init*/");
  ASSERT_EQ(scripts.size(), 4u);
  for (const auto& s : scripts) EXPECT_TRUE(s.starts_with("if (window.top === window) {")) << s;
  EXPECT_NE(scripts[0].find("chrome.webview"), std::string::npos);
  EXPECT_NE(scripts[0].find("\"__desktop_bridge\""), std::string::npos);
  EXPECT_NE(scripts[1].find("\"token\":\"tok123\""), std::string::npos);
  EXPECT_NE(scripts[1].find("/*api*/"), std::string::npos);
  EXPECT_NE(scripts[2].find("/*service*/"), std::string::npos);
  EXPECT_NE(scripts[3].find("/*init*/"), std::string::npos);
  // Only the page API object's closure holds the token.
  for (std::size_t i : {0u, 2u, 3u}) EXPECT_EQ(scripts[i].find("tok123"), std::string::npos);
}

TEST(DocumentScripts, ReplyCarriesTheCallIdAndEnvelope) {
  Json reply = Json::parse(bridge_reply_message(7, Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(reply, (Json{{"__desktopReply", 7}, {"r", {{"ok", true}, {"value", nullptr}}}}));
}

std::shared_ptr<MenuItem::Node> node(MenuItem::Node::Kind kind, std::string id, bool enabled, bool checked) {
  auto n = std::make_shared<MenuItem::Node>();
  n->kind = kind;
  n->id = std::move(id);
  n->text = n->id;
  n->enabled = enabled;
  n->checked = checked;
  return n;
}

TEST(MenuCommands, ActivationGivesTheItemAndFlipsCheckMarks) {
  using Kind = MenuItem::Node::Kind;
  auto plain = node(Kind::Plain, "open", true, false);
  auto off = node(Kind::Plain, "off", false, false);
  auto check = node(Kind::Check, "autostart", true, true);
  auto menu_node = std::make_shared<Menu::Node>();
  menu_node->entries = {MenuItem(plain), Separator(node(Kind::Separator, "sep", true, false)), MenuItem(off),
                        CheckMenuItem(check)};
  MenuCommands commands;
  HMENU handle = commands.build(Menu(menu_node));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GetMenuItemCount(handle), 4);
  EXPECT_TRUE(GetMenuState(handle, 3, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(handle, 2, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(handle);

  EXPECT_EQ(commands.activate(1), std::optional<std::string>("open"));
  EXPECT_EQ(commands.activate(2), std::nullopt);  // disabled
  EXPECT_EQ(commands.activate(3), std::optional<std::string>("autostart"));
  EXPECT_FALSE(check->checked);
  EXPECT_EQ(commands.activate(0), std::nullopt);
  EXPECT_EQ(commands.activate(4), std::nullopt);
}

TEST(Icons, OnlyConsistentImagesBecomeIcons) {
  Image ok{2, 2, std::vector<std::uint8_t>(16, 200)};
  EXPECT_NE(icon_from_image(ok), nullptr);
  EXPECT_EQ(icon_from_image(Image{2, 2, std::vector<std::uint8_t>(15, 0)}), nullptr);
  EXPECT_EQ(icon_from_image(Image{0, 0, {}}), nullptr);
}

}  // namespace
}  // namespace platform::win32
