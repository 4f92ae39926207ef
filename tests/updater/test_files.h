// Small helpers for the update service's tests: temporary folders, files, commands, base64.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace updater_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view data);
// Runs a shell command with its output discarded; true when it exits with 0.
bool run_quietly(const std::string& command);
std::string shell_quote(const std::string& text);
std::string base64(std::string_view data);

}  // namespace updater_test
