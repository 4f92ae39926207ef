#include "shell_app.h"

#include <filesystem>
#include <fstream>

namespace velvaro::testing {

ShellApp::~ShellApp() {
  std::error_code ec;
  if (written_config_) std::filesystem::remove(*written_config_, ec);
}

void ShellApp::write_config(const std::string& text) {
  auto resolved = app_->path().app_config_dir();
  const std::filesystem::path dir = resolved ? *resolved : home_.config_dir();
  std::filesystem::create_directories(dir);
  written_config_ = dir / "config.json";
  std::ofstream(*written_config_, std::ios::binary) << text;
}

std::vector<std::string> ShellApp::notifications() const {
  std::vector<std::string> out;
  for (const auto& n : mock<platform_mock::MockNotifications>().shown())
    out.push_back(n.body ? n.title + "|" + *n.body : n.title);
  return out;
}

}  // namespace velvaro::testing
