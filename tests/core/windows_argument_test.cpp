// One argument of a Windows command line (the restart, launch at login, the link handler and the
// update installer all build theirs with it): the exact quoting everywhere, and under Windows the
// system's own parser reading every argument back unchanged.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "windows_argument.h"

namespace {

using platform::detail::quote_windows_argument;

// Byte for byte: the quoting looks only at the ASCII quote and backslash, so the UTF-16 overload
// must give the same text for any code units.
std::wstring wide(const char* text) {
  std::wstring out;
  for (const char* c = text; *c; ++c) out += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  return out;
}

TEST(WindowsArgument, QuotesEveryArgumentSoTheSystemsParserGivesItBack) {
  struct Case {
    const char* arg;
    const char* quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"velvaro://inbox", R"("velvaro://inbox")"},
      {"two words", R"("two words")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(quote"inside)", R"("quote\"inside")"},
      {R"(C:\dir\)", R"("C:\dir\\")"},              // a trailing backslash would escape the quote
      {R"(trailing\)", R"("trailing\\")"},
      {R"(a\\"b)", R"("a\\\\\"b")"},                // backslashes before a quote double
      {R"(a\b\\c)", R"("a\b\\c")"},                 // elsewhere they stay as they are
      {R"(\\server)", R"("\\server")"},
      {R"(back\\slashes \"quoted\")", R"("back\\slashes \\\"quoted\\\"")"},
      {"/D=C:\\evil", R"("/D=C:\evil")"},          // never a bare switch of the installer
      {R"(velvaro://open/a b?c="d")", R"("velvaro://open/a b?c=\"d\"")"},
      {R"(velvaro://open?a=1&b="2")", R"("velvaro://open?a=1&b=\"2\"")"},
      {"\xc3\xa4 \xe2\x80\x94", "\"\xc3\xa4 \xe2\x80\x94\""},
  };
  std::wstring line = L"\"C:\\p\\velvaro.exe\"";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(quote_windows_argument(std::string_view(c.arg)), c.quoted);
    EXPECT_EQ(quote_windows_argument(std::wstring_view(wide(c.arg))), wide(c.quoted));
    line += L" " + quote_windows_argument(std::wstring_view(wide(c.arg)));
  }
#ifdef _WIN32
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(argv, nullptr);
  std::vector<std::wstring> parsed(argv, argv + count);
  LocalFree(argv);
  ASSERT_EQ(parsed.size(), std::size(cases) + 1);
  EXPECT_EQ(parsed[0], L"C:\\p\\velvaro.exe");
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(parsed[i + 1], wide(cases[i].arg)) << cases[i].arg;
#endif
}

}  // namespace
