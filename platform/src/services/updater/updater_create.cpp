// Updater::create() in a file of its own, so that a test may link this library beside another
// definition of it (the mock services) and take only the parts it uses.
#include "updater_service.h"

namespace platform {

std::unique_ptr<Updater> Updater::create() { return make_updater_service(); }

}  // namespace platform
