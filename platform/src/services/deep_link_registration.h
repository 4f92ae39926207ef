// The deep-link service's one system-specific step: registering the program as the current user's
// handler of its schemes. deep_link.cpp holds the rest; the *_linux.cpp and *_windows.cpp twins
// define this.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform::services {

struct DeepLinkHandler {
  std::string identifier;            // the configured application identifier
  std::string name;                  // the product's name
  std::filesystem::path executable;  // the running executable; never empty here
  std::vector<std::string> schemes;  // valid URL schemes, at least one
};

Status register_deep_link_schemes(const DeepLinkHandler& handler);

}  // namespace platform::services
