#include "shell_app.h"

#include <filesystem>
#include <fstream>

namespace velvaro::testing {

void ShellApp::write_config(const std::string& text) const {
  std::filesystem::create_directories(home_.config_dir());
  std::ofstream(home_.config_dir() / "config.json", std::ios::binary) << text;
}

std::vector<std::string> ShellApp::notifications() const {
  std::vector<std::string> out;
  for (const auto& n : mock<platform_mock::MockNotifications>().shown())
    out.push_back(n.body ? n.title + "|" + *n.body : n.title);
  return out;
}

}  // namespace velvaro::testing
