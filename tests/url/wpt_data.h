// Loads the shared web-platform-tests data and the list of known failures.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace wpt {

// The data holds lone surrogates in \u escapes; a page would see them as U+FFFD, and so do we.
inline std::string replace_lone_surrogates(const std::string& text) {
  auto hex_at = [&](std::size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::stoi(text.substr(i + 2, 4), nullptr, 16);
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {  // keep other escapes whole
      out += text.substr(i, 2);
      ++i;
      continue;
    }
    const int unit = hex_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int next = hex_at(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 11;
        continue;
      }
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

inline nlohmann::json load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(ss.str()));
}

// Known failures: {"<data file>": {"<case key>": "<reason>", ...}, ...}
inline std::map<std::string, std::string> known_failures(const std::string& data_file) {
  std::map<std::string, std::string> out;
  const auto all = load(std::string(VELVARO_URL_KNOWN_FAILURES));
  if (all.contains(data_file)) {
    for (const auto& [key, reason] : all[data_file].items()) out[key] = reason.get<std::string>();
  }
  return out;
}

inline std::string data_path(const std::string& file) { return std::string(VELVARO_WPT_DIR) + "/" + file; }

}  // namespace wpt
