// A built-in text that does not parse (here the server URL of a deliberately wrong build) stops the
// assembly: its message, carrying the parse error, goes to standard error and the caller gets an error.
#include <gtest/gtest.h>

#include "generated_context.h"

TEST(ContextAssembly, UnparsableOriginStopsWithItsParseError) {
  testing::internal::CaptureStderr();
  EXPECT_THROW(velvaro::generated_context(velvaro::make_asset_table()), velvaro::ContextAssemblyError);
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("ex ample.example"), std::string::npos) << output;
  EXPECT_NE(output.find("invalid URL pattern"), std::string::npos) << output;
}
