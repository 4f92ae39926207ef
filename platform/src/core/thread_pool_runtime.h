// The real async runtime: a few worker threads that resume tasks, one timer thread, and a pool of
// threads for blocking work. A runtime backend owns one and returns it from async().
#pragma once

#include <memory>

#include "platform/async.h"

namespace platform::detail {

std::unique_ptr<AsyncRuntime> create_thread_pool_runtime(unsigned workers = 2, unsigned blocking_threads = 4);

}  // namespace platform::detail
