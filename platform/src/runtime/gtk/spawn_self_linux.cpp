#include "spawn_self_linux.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "running_executable.h"

extern char** environ;

namespace platform::gtk {

Status spawn_self(const std::vector<std::string>& args) {
  // After an update the new executable sits at the old path.
  auto found = running_executable_path();
  if (!found) return std::unexpected(found.error());
  const std::filesystem::path& exe = *found;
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
