// Opens URLs with the system's default handler.
#pragma once

#include <memory>
#include <string>

#include "platform/app.h"

namespace platform {

class Opener : public Service {
 public:
  std::string name() const override { return "opener"; }
  virtual Status open_url(const std::string& url) = 0;
  static std::unique_ptr<Opener> create();
};

}  // namespace platform
