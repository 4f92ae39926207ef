// The URL-pattern matcher against the web-platform-tests data (urlpatterntestdata).
#include <gtest/gtest.h>

#include <set>

#include "platform/url_pattern.h"
#include "url_pattern_impl.h"
#include "wpt_data.h"

namespace {

using nlohmann::json;
using platform::Result;
using platform::UrlPattern;
using platform::UrlPatternAccess;
using platform::UrlPatternInit;

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

UrlPatternInit init_of(const json& j) {
  UrlPatternInit init;
  auto take = [&](const char* key, std::optional<std::string>& slot) {
    if (j.contains(key)) slot = j[key].get<std::string>();
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

// Builds the pattern the way the constructor's overloads take their arguments.
Result<UrlPattern> construct(const json& args) {
  std::optional<std::string> base;
  bool ignore_case = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].is_string() && i == 1) {
      base = args[i].get<std::string>();
    } else if (args[i].is_object() && i == args.size() - 1) {
      ignore_case = args[i].value("ignoreCase", false);
    } else {
      return platform::fail("bad constructor arguments");
    }
  }
  if (args.empty()) return UrlPattern::create(UrlPatternInit{}, false);
  if (args[0].is_object()) {
    if (base) return platform::fail("a base URL cannot go with an init dictionary");
    return UrlPattern::create(init_of(args[0]), ignore_case);
  }
  return UrlPattern::create(args[0].get<std::string>(), base, ignore_case);
}

std::string check_case(const json& c) {
  auto pattern = construct(c["pattern"]);
  if (c.contains("expected_obj") && c["expected_obj"] == "error") {
    return pattern ? "constructed, expected an error" : "";
  }
  if (!pattern) return "construction failed: " + pattern.error().message;
  std::string diff;
  const std::string getters[] = {pattern->protocol(), pattern->username(), pattern->password(), pattern->hostname(),
                                 pattern->port(),     pattern->pathname(), pattern->search(),   pattern->hash()};
  if (c.contains("expected_obj")) {
    for (std::size_t i = 0; i < 8; ++i) {
      const auto& want = c["expected_obj"];
      if (want.contains(kComponents[i]) && want[kComponents[i]].get<std::string>() != getters[i]) {
        diff += std::string(kComponents[i]) + " pattern '" + getters[i] + "' want '" + want[kComponents[i]].get<std::string>() + "'; ";
      }
    }
  }
  if (!c.contains("inputs")) return diff;
  const json& inputs = c["inputs"];
  std::optional<std::string> base;
  if (inputs.size() > 1) base = inputs[1].get<std::string>();
  Result<std::optional<platform::UrlPatternMatch>> result = std::optional<platform::UrlPatternMatch>();
  bool tested = false;
  if (inputs.empty() || inputs[0].is_object()) {
    const UrlPatternInit init = inputs.empty() ? UrlPatternInit{} : init_of(inputs[0]);
    result = UrlPatternAccess::exec(*pattern, init, base);
    if (!base) tested = pattern->test(init);
  } else {
    result = UrlPatternAccess::exec(*pattern, inputs[0].get<std::string>(), base);
    tested = pattern->test(inputs[0].get<std::string>(), base);
  }
  const json& want = c["expected_match"];
  if (want == "error") return result ? diff + "matched without error, expected an error" : diff;
  if (!result) return diff + "error: " + result.error().message;
  if (tested != result->has_value()) diff += "test() disagrees with exec(); ";
  if (want.is_null()) return result->has_value() ? diff + "matched, expected no match" : diff;
  if (!result->has_value()) return diff + "no match";
  const auto exactly_empty = c.value("exactly_empty_components", json::array());
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& got = (**result)[i];
    json expected;
    if (want.contains(kComponents[i])) {
      expected = want[kComponents[i]];
    } else {
      expected = {{"input", ""}, {"groups", json::object()}};
      if (std::find(exactly_empty.begin(), exactly_empty.end(), kComponents[i]) == exactly_empty.end()) {
        expected["groups"]["0"] = "";
      }
    }
    json groups = json::object();
    for (const auto& [name, value] : got.groups) groups[name] = value ? json(*value) : json(nullptr);
    if (expected["input"].get<std::string>() != got.input || expected["groups"] != groups) {
      diff += std::string(kComponents[i]) + ": got " + got.input + " " + groups.dump() + " want " + expected.dump() + "; ";
    }
  }
  return diff;
}

TEST(UrlPatternConformance, UrlPatternTestData) {
  const std::string file = "urlpatterntestdata.json";
  const auto known = wpt::known_failures(file);
  std::set<std::string> seen;
  std::size_t passed = 0, total = 0;
  for (const auto& c : wpt::load(wpt::data_path(file))) {
    const std::string key = c["pattern"].dump() + (c.contains("inputs") ? " " + c["inputs"].dump() : "");
    if (!seen.insert(key).second) continue;  // a few cases repeat
    ++total;
    const std::string diff = check_case(c);
    if (diff.empty()) {
      ++passed;
      EXPECT_FALSE(known.contains(key)) << "now passes, drop it from the known failures: " << key;
    } else {
      EXPECT_TRUE(known.contains(key)) << key << " -> " << diff;
    }
  }
  for (const auto& [key, reason] : known) EXPECT_TRUE(seen.contains(key)) << "stale entry " << key;
  const double rate = static_cast<double>(passed) / static_cast<double>(total);
  std::printf("%s: %zu of %zu pass (%.2f%%)\n", file.c_str(), passed, total, rate * 100);
  EXPECT_GE(rate, 0.95);
}

}  // namespace
