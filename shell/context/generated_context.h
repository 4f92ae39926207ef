// The application context, generated from the data files in this folder when the program is built.
#pragma once

#include <stdexcept>

#include "platform/assets.h"
#include "platform/context.h"

namespace velvaro {

// A built-in text that does not parse (only a wrongly built program holds one). The message has
// already gone to standard error when this is thrown; everything built so far has been released.
struct ContextAssemblyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The start page's asset table (constant data, referred to).
platform::AssetTable make_asset_table();

// Assembles the context once per process; reads no file, no environment and no argument.
// Throws ContextAssemblyError as described above.
platform::AppContext generated_context(platform::AssetTable assets);

}  // namespace velvaro
