// Argument decoding and its rejection texts; the responder.
#include "platform/command.h"

#include <gtest/gtest.h>

namespace {

platform::Invoke call_with(platform::Json args, std::string command = "desktop_set_badge") {
  return platform::Invoke{
      std::move(command), std::move(args), {}, platform::Responder([](bool, platform::Json) {})};
}

platform::Invoke bytes_call() {
  return platform::Invoke{
      "desktop_notify", platform::Bytes{1, 2}, {}, platform::Responder([](bool, platform::Json) {})};
}

TEST(ArgI64, AcceptsSignedRangeOnly) {
  struct Case {
    const char* args;
    std::optional<std::int64_t> value;
    const char* error;
  };
  const Case cases[] = {
      {R"({"count":3})", 3, nullptr},
      {R"({"count":-9223372036854775808})", INT64_MIN, nullptr},
      {R"({"count":9223372036854775807})", INT64_MAX, nullptr},
      {R"({"count":3.0})",
       {},
       "invalid args `count` for command `desktop_set_badge`: invalid type: floating point `3.0`, expected "
       "i64"},
      {R"({"count":3.5})",
       {},
       "invalid args `count` for command `desktop_set_badge`: invalid type: floating point `3.5`, expected "
       "i64"},
      {R"({"count":9223372036854775808})",
       {},
       "invalid args `count` for command `desktop_set_badge`: invalid value: integer `9223372036854775808`, "
       "expected i64"},
      {R"({"count":"3"})",
       {},
       "invalid args `count` for command `desktop_set_badge`: invalid type: string \"3\", expected i64"},
      {R"({"count":null})",
       {},
       "invalid args `count` for command `desktop_set_badge`: invalid type: null, expected i64"},
      {R"({})",
       {},
       "invalid args `count` for command `desktop_set_badge`: command desktop_set_badge missing required key "
       "count"},
      {R"([3])",
       {},
       "invalid args `count` for command `desktop_set_badge`: command desktop_set_badge missing required key "
       "count"},
  };
  for (const auto& c : cases) {
    auto r = platform::arg_i64(call_with(platform::Json::parse(c.args)), "count");
    if (c.value) {
      ASSERT_TRUE(r) << c.args;
      EXPECT_EQ(*r, *c.value);
    } else {
      ASSERT_FALSE(r) << c.args;
      EXPECT_EQ(r.error().message, c.error);
    }
  }
}

TEST(ArgText, RequiredAndOptional) {
  auto call = call_with(platform::Json::parse(R"({"title":"Hallo","body":null,"n":1})"), "desktop_notify");
  EXPECT_EQ(*platform::arg_text(call, "title"), "Hallo");
  EXPECT_EQ(*platform::arg_optional_text(call, "body"), std::nullopt);
  EXPECT_EQ(*platform::arg_optional_text(call, "absent"), std::nullopt);
  EXPECT_EQ(*platform::arg_optional_text(call, "title"), "Hallo");
  EXPECT_EQ(platform::arg_text(call, "missing").error().message,
            "invalid args `missing` for command `desktop_notify`: command desktop_notify missing required "
            "key missing");
  EXPECT_EQ(platform::arg_text(call, "n").error().message,
            "invalid args `n` for command `desktop_notify`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(platform::arg_optional_text(call, "n").error().message,
            "invalid args `n` for command `desktop_notify`: invalid type: integer `1`, expected a string");
}

TEST(ArgText, BytesPayloadIsRejectedForEveryKind) {
  const std::string expected =
      "invalid args `body` for command `desktop_notify`: command desktop_notify expected a value for key "
      "body but "
      "the IPC call used a bytes payload";
  auto call = bytes_call();
  EXPECT_EQ(platform::arg_text(call, "body").error().message, expected);
  EXPECT_EQ(platform::arg_optional_text(call, "body").error().message, expected);
  EXPECT_EQ(platform::arg_i64(call, "body").error().message, expected);
}

TEST(Responder, AnswersOnceAndRejectsWhenDropped) {
  std::vector<std::pair<bool, platform::Json>> answers;
  {
    platform::Responder r([&](bool ok, platform::Json v) { answers.emplace_back(ok, v); });
    auto copy = r;
    copy.resolve(1);
    r.reject("late");
    EXPECT_TRUE(r.answered());
  }
  {
    platform::Responder dropped([&](bool ok, platform::Json v) { answers.emplace_back(ok, v); });
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], std::make_pair(true, platform::Json(1)));
  EXPECT_EQ(answers[1], std::make_pair(false, platform::Json("the command handler dropped the call")));
}

}  // namespace
