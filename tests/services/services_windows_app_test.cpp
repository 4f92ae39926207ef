// The deep-link and launch-at-login services inside an application build on the in-memory runtime,
// under Wine: what their Windows parts leave in the current user's registry (the tests' own prefix).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/app.h"
#include "platform/services/autostart.h"
#include "platform/services/deep_link.h"
#include "platform_mock/mock.h"
#include "registry_windows.h"
#include "run_entry_windows.h"
#include "url_scheme_windows.h"

using namespace platform;
using services::read_registry_text;

namespace {

std::wstring this_executable() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

}  // namespace

TEST(DeepLinkServiceWindows, StartTimeLinkAndEveryConfiguredSchemeRegistered) {
  const std::wstring keys[] = {std::wstring(services::kClassesKey) + L"velvaro-a",
                               std::wstring(services::kClassesKey) + L"velvaro-b"};
  for (const auto& key : keys) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  auto context = platform_mock::test_context();
  context.config.plugins =
      Json::parse(R"({"deep-link": {"desktop": {"schemes": ["velvaro-a", "velvaro-b"]}}})");
  Builder builder;
  builder.add_service(DeepLink::create());
  auto app = builder.build(context, {"C:\\Velvaro\\velvaro.exe", "Velvaro-B://open/inbox"});
  ASSERT_TRUE(app);
  auto* deep_link = app->service<DeepLink>();
  auto current = deep_link->get_current();
  ASSERT_TRUE(current && *current);
  ASSERT_EQ((*current)->size(), 1u);
  EXPECT_EQ((*current)->front().href(), "velvaro-b://open/inbox");
  EXPECT_FALSE(deep_link->link_from_args({"C:\\Velvaro\\velvaro.exe", "velvaro-c://x"}));

  ASSERT_TRUE(deep_link->register_all());
  for (const auto& key : keys) {
    auto command = read_registry_text(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", L"");
    ASSERT_TRUE(command && *command);
    EXPECT_EQ(**command, L"\"" + this_executable() + L"\" \"%1\"");
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()), ERROR_SUCCESS);
  }
}

TEST(AutostartServiceWindows, RunValueNamedAfterTheProductStartsThisExecutable) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, services::kRunKey, L"Test");
  Builder builder;
  builder.add_service(Autostart::create({"--minimized"}, std::nullopt));
  auto app = builder.build(platform_mock::test_context(), {"C:\\Velvaro\\velvaro.exe"});
  ASSERT_TRUE(app);
  auto* autostart = app->service<Autostart>();
  EXPECT_EQ(autostart->is_enabled(), false);
  ASSERT_TRUE(autostart->enable());
  EXPECT_EQ(autostart->is_enabled(), true);
  auto stored = read_registry_text(HKEY_CURRENT_USER, services::kRunKey, L"Test");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, L"\"" + this_executable() + L"\" \"--minimized\"");
  ASSERT_TRUE(autostart->disable());
  EXPECT_EQ(autostart->is_enabled(), false);

  // A name that cannot be a registry value fails the build rather than a later call.
  Builder refused;
  refused.add_service(Autostart::create({}, std::string("bad\xff")));
  EXPECT_FALSE(refused.build(platform_mock::test_context(), {"C:\\Velvaro\\velvaro.exe"}));
}
