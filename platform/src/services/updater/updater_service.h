// The shipped update service, reading its settings from the app's context when the app is built.
#pragma once

#include <memory>

#include "platform/services/updater.h"

namespace platform {

std::unique_ptr<Updater> make_updater_service();

}  // namespace platform
