// Strict JSON decoding and string literals.
#include "platform/json.h"

#include <gtest/gtest.h>

namespace {

TEST(StrictJson, AcceptsOneValueWithJsonWhitespaceOnly) {
  for (std::string_view text : {"{}", " \t\r\n{\"a\":[1,{\"b\":2}]} \n", "null", "\"x\"", "[1,2]\r\n"}) {
    EXPECT_TRUE(platform::parse_json_strict(text)) << text;
  }
  auto v = platform::parse_json_strict(R"({"a":{"b":[1,{"c":"d"}]},"e":-1.5})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["a"]["b"][1]["c"], "d");
  EXPECT_EQ((*v)["e"], -1.5);
}

TEST(StrictJson, RejectsWhatALenientReaderWouldTake) {
  const std::string bom = "\xEF\xBB\xBF{}";
  const std::string bad_utf8 = "\"\xC3\x28\"";
  for (std::string_view text :
       {std::string_view(bom), std::string_view(bad_utf8), std::string_view(R"({"a":1,"a":2})"),
        std::string_view(R"({"x":{"a":1,"a":1}})"), std::string_view(R"([{"k":1,"k":null}])"),
        std::string_view("{} x"), std::string_view("{}\f"), std::string_view("{}\v"), std::string_view("1 2"),
        std::string_view(""), std::string_view("{\"a\":1,}")}) {
    EXPECT_FALSE(platform::parse_json_strict(text)) << text;
  }
  // Deep nesting is outside input too: no recursion that a hostile page could exhaust.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_TRUE(platform::parse_json_strict(deep));
  EXPECT_FALSE(platform::parse_json_strict(std::string(100000, '[')));
  // The same key in sibling objects is fine.
  EXPECT_TRUE(platform::parse_json_strict(R"([{"a":1},{"a":2}])"));
}

TEST(JsonStringLiteral, EscapesQuotesBackslashAndControlCharacters) {
  EXPECT_EQ(platform::json_string_literal("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(platform::json_string_literal("\b\f\n\r\t"), R"("\b\f\n\r\t")");
  EXPECT_EQ(platform::json_string_literal(std::string_view("\x00\x01\x1f", 3)), R"("\u0000\u0001\u001f")");
  EXPECT_EQ(platform::json_string_literal("/ü\x7f</script>"), "\"/ü\x7f</script>\"");
}

}  // namespace
