// A minimal program around the single-instance election: the winner prints "primary" and logs every
// hand-off it receives (one JSON line each, written on its main thread) until SIGTERM; a later start
// hands over its argument list and working directory and exits with 0.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>

#include "instance_channel_linux.h"
#include "platform/json.h"
#include "xdg_paths_linux.h"

using namespace platform::services;

namespace {

std::atomic<bool> g_stop{false};
void on_term(int) { g_stop = true; }

}  // namespace

int main(int argc, char** argv) {
  const char* log_path = std::getenv("VX_PROBE_LOG");
  if (!log_path) return 2;
  auto dir = private_runtime_dir("app.velvaro.e2e");
  if (!dir) {
    std::fprintf(stderr, "%s\n", dir.error().message.c_str());
    return 101;
  }
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;

  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Handoff> queue;
  auto receiver = [&](Handoff h) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(h));
    arrived.notify_one();
  };
  auto elected = InstanceChannel::elect(*dir, Handoff{std::vector<std::string>(argv, argv + argc), cwd}, receiver);
  if (!elected) {
    std::fprintf(stderr, "%s\n", elected.error().message.c_str());
    return 101;
  }
  if (!*elected) return 0;

  signal(SIGTERM, on_term);
  std::printf("primary\n");
  std::fflush(stdout);
  std::ofstream log(log_path, std::ios::app);
  while (!g_stop) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::milliseconds(20), [&] { return !queue.empty(); });
    while (!queue.empty()) {
      log << platform::Json{{"args", queue.front().args}, {"cwd", queue.front().cwd}}.dump() << std::endl;
      queue.pop_front();
    }
  }
  (*elected)->close();
  return 0;
}
