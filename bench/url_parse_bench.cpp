// Parses the urltestdata.json inputs in a loop and prints URLs per second, beside the same loop in
// this machine's Node.js (`new URL`), and the ratio of the two.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/url.h"

namespace {

struct Case {
  std::string input;
  std::optional<std::string> base;
};

// UTF-8 cannot hold the data's few lone surrogates; they are read as U+FFFD, as a URL parser sees them.
std::string without_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
      out.append(text, i, 2);
      ++i;
      continue;
    }
    if (text.compare(i, 3, "\\uD") == 0 || text.compare(i, 3, "\\ud") == 0) {
      const int unit = std::stoi(text.substr(i + 2, 4), nullptr, 16);
      const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
      const bool paired = high && text.compare(i + 6, 2, "\\u") == 0 &&
                          std::stoi(text.substr(i + 8, 4), nullptr, 16) >= 0xDC00 &&
                          std::stoi(text.substr(i + 8, 4), nullptr, 16) <= 0xDFFF;
      if (paired) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
      if (high || low) {
        out += "\\uFFFD";
        i += 5;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::vector<Case> load_cases(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<Case> cases;
  const auto data = nlohmann::json::parse(without_lone_surrogates(ss.str()), nullptr, false);
  if (data.is_discarded()) return cases;
  for (const auto& c : data) {
    if (!c.is_object()) continue;
    Case k{c["input"].get<std::string>(), std::nullopt};
    if (c.contains("base") && c["base"].is_string()) k.base = c["base"].get<std::string>();
    cases.push_back(std::move(k));
  }
  return cases;
}

std::optional<double> node_rate(const std::string& data, double seconds) {
  const std::string command = "node '" VELVARO_BENCH_DIR "/url_parse_bench.mjs' '" + data + "' " + std::to_string(seconds);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::nullopt;
  char line[128] = {};
  if (std::fgets(line, sizeof line, pipe.get()) == nullptr) return std::nullopt;
  try {
    return std::stod(line);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data = argc > 1 ? argv[1] : VELVARO_WPT_DIR "/urltestdata.json";
  const double seconds = argc > 2 ? std::stod(argv[2]) : 2.0;
  const auto cases = load_cases(data);
  if (cases.empty()) {
    std::fprintf(stderr, "no cases read from %s\n", data.c_str());
    return 1;
  }
  // Bases are parsed per case, as `new URL(input, base)` does.
  std::size_t sink = 0;
  auto round = [&] {
    for (const auto& c : cases) {
      const auto url = c.base ? platform::Url::parse(c.input, *c.base) : platform::Url::parse(c.input);
      if (url) sink += url->href().size();
    }
  };
  for (int i = 0; i < 20; ++i) round();
  std::size_t parsed = 0;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  while (elapsed < seconds) {
    round();
    parsed += cases.size();
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double ours = static_cast<double>(parsed) / elapsed;
  std::printf("inputs: %zu (urltestdata.json)\n", cases.size());
  std::printf("platform::Url::parse: %.0f URLs/s\n", ours);
  if (const auto node = node_rate(data, seconds)) {
    std::printf("node new URL:         %.0f URLs/s\n", *node);
    std::printf("ratio (ours / node):  %.2f\n", ours / *node);
  } else {
    std::printf("node new URL:         not available\n");
  }
  return sink == 0 ? 1 : 0;
}
