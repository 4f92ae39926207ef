// Launch at login and the link scheme in the current user's registry (a Wine prefix of the tests'
// own). The command-line quoting both rely on is tested with the core (windows_argument_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "registry_windows.h"
#include "run_entry_windows.h"
#include "url_scheme_windows.h"

using namespace platform::services;

TEST(RunEntry, IsWrittenReadAndRemoved) {
  auto entry = RunEntry::make(
      "Velvaro Test", std::filesystem::path(L"C:\\Program Files\\Velvaro\\velvaro.exe"), {"--minimized"});
  ASSERT_TRUE(entry) << entry.error().message;
  EXPECT_EQ(entry->command(), L"\"C:\\Program Files\\Velvaro\\velvaro.exe\" \"--minimized\"");
  ASSERT_TRUE(entry->disable());
  EXPECT_EQ(entry->is_enabled(), false);

  ASSERT_TRUE(entry->enable());
  EXPECT_EQ(entry->is_enabled(), true);
  auto stored = read_registry_text(HKEY_CURRENT_USER, kRunKey, L"Velvaro Test");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, entry->command());
  ASSERT_TRUE(entry->enable());  // twice is once

  ASSERT_TRUE(entry->disable());
  EXPECT_EQ(entry->is_enabled(), false);
  EXPECT_TRUE(entry->disable());  // already gone: no error
  EXPECT_FALSE(RunEntry::make("", "C:\\v.exe", {}));
  EXPECT_FALSE(RunEntry::make("bad\xff", "C:\\v.exe", {}));
}

TEST(UrlScheme, RegistersTheKeysTheShellReads) {
  const std::wstring key = std::wstring(kClassesKey) + L"velvaro-test";
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  ASSERT_TRUE(
      register_url_scheme("velvaro-test", std::filesystem::path(L"C:\\Users\\Jörg\\Velvaro\\velvaro.exe")));
  EXPECT_EQ(read_registry_text(HKEY_CURRENT_USER, key, L"").value(), L"URL:velvaro-test");
  EXPECT_EQ(read_registry_text(HKEY_CURRENT_USER, key, L"URL Protocol").value(), L"");
  auto command = read_registry_text(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", L"");
  ASSERT_TRUE(command && *command);
  EXPECT_EQ(**command, L"\"C:\\Users\\Jörg\\Velvaro\\velvaro.exe\" \"%1\"");
  // Registered again at the next start: the same keys, nothing added.
  ASSERT_TRUE(
      register_url_scheme("velvaro-test", std::filesystem::path(L"C:\\Users\\Jörg\\Velvaro\\velvaro.exe")));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(read_registry_text(HKEY_CURRENT_USER, key, L"URL Protocol").value(), std::nullopt);

  EXPECT_FALSE(register_url_scheme("", "C:\\v.exe"));
  EXPECT_FALSE(register_url_scheme("a\\b", "C:\\v.exe"));
}

TEST(Registry, ReadsOnlyTextValues) {
  const std::wstring key = L"Software\\VelvaroTest";
  DWORD number = 7;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"n", REG_DWORD, &number, sizeof number),
            ERROR_SUCCESS);
  EXPECT_FALSE(read_registry_text(HKEY_CURRENT_USER, key, L"n"));
  EXPECT_EQ(read_registry_text(HKEY_CURRENT_USER, key, L"missing").value(), std::nullopt);
  EXPECT_EQ(read_registry_text(HKEY_CURRENT_USER, key + L"\\missing", L"x").value(), std::nullopt);
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}
