// The compositing choice: a real GPU keeps acceleration, software rendering turns it off, the user's
// variable wins over both.
#include <gtest/gtest.h>

#include "compositing_policy.h"

namespace platform::gtk {
namespace {

RenderNode node(const char* driver, bool usable = true) { return {"/dev/dri/renderD128", driver, usable}; }

TEST(CompositingPolicy, FollowsTheHardwareAndTheOverride) {
  struct Case {
    const char* name;
    CompositingFacts facts;
    bool accelerated;
  };
  const Case cases[] = {
      {"no render node", {}, false},
      {"GPU node", {std::nullopt, false, {node("i915")}}, true},
      {"GPU node, driver unknown", {std::nullopt, false, {node("")}}, true},
      {"node this user cannot open", {std::nullopt, false, {node("amdgpu", false)}}, false},
      {"virtual GEM node only", {std::nullopt, false, {node("vgem")}}, false},
      {"software node beside a GPU", {std::nullopt, false, {node("vgem"), node("amdgpu")}}, true},
      {"software GL forced", {std::nullopt, true, {node("i915")}}, false},
      {"override on without GPU", {"on", false, {}}, true},
      {"override ON, any case", {"ON", true, {}}, true},
      {"override off with GPU", {"off", false, {node("i915")}}, false},
      {"unknown override is ignored", {"maybe", false, {node("i915")}}, true},
      {"empty override is ignored", {"", false, {}}, false},
  };
  for (const Case& c : cases) {
    CompositingChoice choice = choose_compositing(c.facts);
    EXPECT_EQ(choice.accelerated, c.accelerated) << c.name;
    EXPECT_FALSE(choice.reason.empty()) << c.name;
  }
}

}  // namespace
}  // namespace platform::gtk
