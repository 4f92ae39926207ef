// One update install as the update service does it once the package is downloaded: the signature
// checked against the key, then the install, which ends this process with exit code 0 after it has
// started the installer.
//   update_install_probe <package> <package.minisig> <key.pub> <cleanup-marker> [program args...]
// The clean-up writes <cleanup-marker>, so the test can tell that it ran before the process ended.
// Exit codes: 0 the installer was started; 2 bad usage or unreadable files; 3 the signature was
// refused; 4 the install returned its error (the installer did not run).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "install.h"
#include "running_executable.h"
#include "minisign.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The arguments as the program gets them from Windows (UTF-16), in UTF-8.
std::vector<std::string> arguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> out;
  for (int i = 0; argv && i < argc; ++i) {
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), n, nullptr, nullptr);
    out.push_back(std::move(arg));
  }
  LocalFree(argv);
  return out;
}

std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

int main() {
  using namespace platform::updater;
  auto argv = arguments();
  if (argv.size() < 5) return 2;
  std::string package = read_file(path_of(argv[1]));
  auto signature = parse_minisign_signature(read_file(path_of(argv[2])));
  auto key = parse_minisign_public_key(read_file(path_of(argv[3])));
  if (package.empty() || !signature || !key) return 2;
  auto verified = verify_minisign(
      *key, *signature, std::span(reinterpret_cast<const std::uint8_t*>(package.data()), package.size()));
  if (!verified) {
    std::fprintf(stderr, "%s\n", verified.error().message.c_str());
    return 3;
  }

  InstallRequest request;
  auto executable = platform::running_executable_path();
  if (!executable) return 2;
  request.executable = *executable;
  request.args.assign(argv.begin() + 5, argv.end());
  const std::filesystem::path marker = path_of(argv[4]);
  request.cleanup = [marker] { std::ofstream(marker) << "clean-up ran\n"; };
  auto installed = install_update(package, request);
  std::fprintf(stderr, "%s\n", installed ? "install_update returned" : installed.error().message.c_str());
  return 4;
}
