// A table of many small assets, laid out by tools/generate_context.py when the tests are built.
#pragma once

#include "platform/assets.h"

namespace velvaro_test {
platform::AssetTable make_fixture_assets();
}
