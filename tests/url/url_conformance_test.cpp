// The URL parser against the web-platform-tests data (urltestdata, toascii, IdnaTestV2).
#include <gtest/gtest.h>

#include <set>

#include "platform/url.h"
#include "wpt_data.h"

namespace {

using nlohmann::json;
using platform::Url;

std::string search_of(const Url& url) {
  auto q = url.query();
  return q && !q->empty() ? "?" + *q : "";
}
std::string hash_of(const Url& url) {
  auto f = url.fragment();
  return f && !f->empty() ? "#" + *f : "";
}
std::string host_of(const Url& url) {
  std::string h = url.host().value_or("");
  if (url.port()) h += ":" + std::to_string(*url.port());
  return h;
}

// Returns "" when the case passes, else what differed.
std::string check_url_case(const json& c) {
  const std::string input = c["input"];
  std::optional<Url> url;
  if (c.contains("base") && !c["base"].is_null()) {
    auto base = Url::parse(c["base"].get<std::string>());
    if (!base) return "base did not parse";
    url = Url::parse(input, &*base);
  } else {
    url = Url::parse(input);
  }
  if (c.value("failure", false)) return url ? "parsed as " + url->href() + ", expected failure" : "";
  if (!url) return "failed to parse";
  std::string diff;
  auto expect = [&](const char* key, const std::string& actual) {
    if (c.contains(key) && c[key].get<std::string>() != actual) {
      diff += std::string(key) + ": got '" + actual + "' want '" + c[key].get<std::string>() + "'; ";
    }
  };
  expect("href", url->href());
  expect("protocol", url->scheme() + ":");
  expect("username", url->username());
  expect("password", url->password());
  expect("host", host_of(*url));
  expect("hostname", url->host().value_or(""));
  expect("port", url->port() ? std::to_string(*url->port()) : "");
  expect("pathname", url->path());
  expect("search", search_of(*url));
  expect("hash", hash_of(*url));
  expect("origin", url->origin().serialize());
  return diff;
}

// Runs every case, compares the misses with the known-failure list, and checks the pass rate.
void run_suite(const std::string& file, const std::vector<std::pair<std::string, json>>& cases,
               std::string (*check)(const json&), double min_rate) {
  const auto known = wpt::known_failures(file);
  std::set<std::string> seen;
  std::size_t passed = 0;
  for (const auto& [key, c] : cases) {
    const std::string diff = check(c);
    const bool listed = known.contains(key);
    seen.insert(key);
    if (diff.empty()) {
      ++passed;
      EXPECT_FALSE(listed) << file << ": now passes, drop it from the known failures: " << key;
    } else {
      EXPECT_TRUE(listed) << file << ": " << key << " -> " << diff;
    }
  }
  for (const auto& [key, reason] : known) EXPECT_TRUE(seen.contains(key)) << file << ": stale entry " << key;
  const double rate = cases.empty() ? 1.0 : static_cast<double>(passed) / static_cast<double>(cases.size());
  std::printf("%s: %zu of %zu pass (%.2f%%)\n", file.c_str(), passed, cases.size(), rate * 100);
  EXPECT_GE(rate, min_rate) << file;
}

std::string key_of(const json& c) {
  std::string key = c["input"].dump();
  if (c.contains("base") && !c["base"].is_null()) key += " against " + c["base"].dump();
  return key;
}

TEST(UrlConformance, UrlTestData) {
  std::vector<std::pair<std::string, json>> cases;
  for (const auto& c : wpt::load(wpt::data_path("urltestdata.json"))) {
    if (c.is_object()) cases.emplace_back(key_of(c), c);
  }
  run_suite("urltestdata.json", cases, check_url_case, 0.99);
}

// A host test: "https://<input>/x" parses with the expected host, or fails when none is expected.
std::string check_host_case(const json& c) {
  const auto url = Url::parse("https://" + c["input"].get<std::string>() + "/x");
  if (c["output"].is_null()) return url ? "parsed as " + url->href() + ", expected failure" : "";
  if (!url) return "failed to parse";
  const std::string want = c["output"];
  if (url->host().value_or("") != want) return "host '" + url->host().value_or("") + "' want '" + want + "'";
  if (url->path() != "/x") return "path '" + url->path() + "'";
  return "";
}

TEST(UrlConformance, ToAscii) {
  std::vector<std::pair<std::string, json>> cases;
  for (const auto& c : wpt::load(wpt::data_path("toascii.json"))) {
    if (c.is_object()) cases.emplace_back(c["input"].dump(), c);
  }
  run_suite("toascii.json", cases, check_host_case, 0.99);
}

TEST(UrlConformance, IdnaTestV2) {
  std::vector<std::pair<std::string, json>> cases;
  for (const auto& c : wpt::load(wpt::data_path("IdnaTestV2.json"))) {
    if (c.is_object()) cases.emplace_back(c["input"].dump(), c);
  }
  run_suite("IdnaTestV2.json", cases, check_host_case, 0.0);
}

}  // namespace
