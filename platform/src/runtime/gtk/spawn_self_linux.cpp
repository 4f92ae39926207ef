#include "spawn_self_linux.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace platform::gtk {

Status spawn_self(const std::vector<std::string>& args) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("cannot find the running executable: " + ec.message());
  // An update replaces the file under the running process; the new one sits at the old path.
  std::string path = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) exe = path.substr(0, path.size() - kDeleted.size());
  std::vector<std::string> argv_text = args.empty() ? std::vector<std::string>{exe.string()} : args;
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return fail("cannot start " + exe.string() + ": " + std::strerror(rc));
  return {};
}

}  // namespace platform::gtk
