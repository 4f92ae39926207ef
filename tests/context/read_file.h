// Whole-file reading for the tests (stdio: the stream iterators trip g++ 12's -Wnull-dereference at -O2).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace velvaro_test {

inline std::string read_file(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  std::string text;
  if (!file) return text;
  char buffer[8192];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, n);
  return text;
}

}  // namespace velvaro_test
