// Single-instance hand-off: how long a later start takes to lose the election and deliver its
// argument list to the running instance, and how long the running instance takes to receive it.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "instance_channel_linux.h"
#include "xdg_paths_linux.h"

using namespace platform::services;
using Clock = std::chrono::steady_clock;

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vx-bench-XXXXXX").string();
  const std::filesystem::path root = mkdtemp(pattern.data());
  setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  auto dir = private_runtime_dir("app.velvaro.bench");
  if (!dir) return 1;

  std::atomic<int> received{0};
  auto running = InstanceChannel::elect(*dir, {{"first"}, "/"}, [&](Handoff) { ++received; });
  if (!running || !*running) return 1;

  for (std::size_t argument_bytes : {64u, 4096u, 60000u}) {
    const Handoff later{{"/usr/bin/velvaro", std::string(argument_bytes, 'a')}, root.string()};
    std::vector<double> micros;
    for (int i = 0; i < 200; ++i) {
      int before = received;
      auto start = Clock::now();
      auto result = InstanceChannel::elect(*dir, later, [](Handoff) {});
      if (!result || *result) return 1;
      while (received == before) {
      }
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    std::printf("hand-off of %zu argument bytes: median %.0f us, p95 %.0f us, max %.0f us (200 runs)\n",
                argument_bytes, micros[micros.size() / 2], micros[micros.size() * 95 / 100], micros.back());
  }
  (*running)->close();
  std::filesystem::remove_all(root);
}
