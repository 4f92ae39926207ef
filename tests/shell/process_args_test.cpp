// The argument list that a restart hands to the new process: as the kernel holds it, split at NULs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_args.h"

namespace velvaro {
namespace {

TEST(ProcessArgs, MatchTheCommandLineOfThisProcess) {
  const std::vector<std::string> args = process_args();
  const std::vector<std::string> expected(::testing::internal::GetArgvs());
  EXPECT_EQ(args, expected);
}

}  // namespace
}  // namespace velvaro
