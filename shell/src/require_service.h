// Looking up a registered service; a service found missing is fatal (start-up registers all seven).
#pragma once

#include <string>

#include "platform/app.h"
#include "platform/fatal.h"

namespace velvaro {

template <class S>
S& require_service(const platform::App& app, const char* name) {
  S* service = app.service<S>();
  if (!service) platform::fatal(std::string("service not registered: ") + name);
  return *service;
}

}  // namespace velvaro
