// The program's start: the registrations made on the application builder, the application context
// assembled on a thread of its own, the build and the event loop.
#pragma once

#include <functional>

#include "platform/app.h"
#include "platform/assets.h"
#include "platform/context.h"

namespace velvaro {

// The seven services in order (single instance first, so that a later start ends before any other
// initializes), then the command dispatcher, the menu listener and the setup hook.
void register_app(platform::Builder& builder);

using ContextFactory = std::function<platform::AppContext(platform::AssetTable)>;

// Assembles the context on a thread with an 8 MiB stack and waits for it. A thread that cannot be
// created is fatal; a failed assembly writes one line and ends the process with 101 at once.
platform::AppContext assemble_context(platform::AssetTable assets, const ContextFactory& factory);

// Registers, assembles, builds and runs the loop on the calling (main) thread. Never returns.
[[noreturn]] void run();

// The executable's entry (main.cpp): calls run.
[[noreturn]] void shell_main();

}  // namespace velvaro
