// Start-up of the program on the GTK runtime beside Debian's `surf` showing the same start page:
// from exec to the start page's first request to the server (its probe of /login), and the peak
// resident memory of the whole process tree until then. Run under a display (xvfb-run -a).
//   gtk_startup_bench [program] [runs]
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "generated_context.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<std::int64_t> g_first_probe{0};  // ns since the epoch of Clock, 0 = none yet

// Resident set of `pid` and all its descendants, in KiB.
long tree_rss_kib(pid_t root) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, long> rss;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    pid_t pid = std::stoi(name), ppid = 0;
    long kib = 0;
    while (std::getline(status, line)) {
      if (line.starts_with("PPid:")) ppid = std::stoi(line.substr(5));
      if (line.starts_with("VmRSS:")) kib = std::stol(line.substr(6));
    }
    parent[pid] = ppid;
    rss[pid] = kib;
  }
  long total = 0;
  for (const auto& [pid, kib] : rss) {
    for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
      if (p == root) {
        total += kib;
        break;
      }
  }
  return total;
}

void kill_tree(pid_t root) {
  // The helpers (web and network processes) are children of the started process.
  std::set<pid_t> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::string name = entry.path().filename();
      if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string s;
      std::getline(stat, s);
      auto close = s.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(s.substr(close + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      pid_t pid = std::stoi(name);
      if (tree.contains(ppid) && tree.insert(pid).second) grew = true;
    }
  }
  for (pid_t p : tree) kill(p, SIGKILL);
  waitpid(root, nullptr, 0);
}

struct Sample {
  double ms = -1;
  long peak_kib = 0;
};

Sample measure(const std::vector<std::string>& argv_text, const std::string& home) {
  std::vector<char*> argv;
  std::vector<std::string> copy = argv_text;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.starts_with("HOME=") || v.starts_with("XDG_")) continue;
    env_text.push_back(v);
  }
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    std::string dir = home + "/" + var;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    env_text.push_back(std::string(var) + "=" + dir);
  }
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  g_first_probe = 0;
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
  Sample s;
  while (Clock::now() - start < std::chrono::seconds(20)) {
    s.peak_kib = std::max(s.peak_kib, tree_rss_kib(pid));
    if (std::int64_t t = g_first_probe.load()) {
      s.ms = std::chrono::duration<double, std::milli>(Clock::duration(t) - start.time_since_epoch()).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill_tree(pid);
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 1 && argv[1][0] ? argv[1] : VELVARO_BENCH_PROGRAM;  // "" = the default
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  auto page = velvaro::make_asset_table().get("/index.html");
  if (!page) {
    std::fprintf(stderr, "no start page in the context\n");
    return 1;
  }
  httplib::Server server;
  auto probe = [](const httplib::Request&, httplib::Response& res) {
    std::int64_t expected = 0;
    g_first_probe.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
    res.status = 503;  // keeps the start page where it is
  };
  server.Get("/login", probe);
  server.Get("/index.html", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(page->begin(), page->end()), "text/html");
  });
  if (!server.bind_to_port("127.0.0.1", 47615)) {
    std::fprintf(stderr, "port 47615 is taken\n");
    return 1;
  }
  std::thread([&] { server.listen_after_bind(); }).detach();

  char tmpl[] = "/tmp/gtk-startup-XXXXXX";
  std::string home = mkdtemp(tmpl);
  std::vector<double> ours_ms, surf_ms, ours_mem, surf_mem;
  for (int i = 0; i < runs; ++i) {
    Sample a = measure({program}, home + "/a" + std::to_string(i));
    Sample b = measure({"surf", "http://127.0.0.1:47615/index.html"}, home + "/b" + std::to_string(i));
    if (a.ms >= 0) ours_ms.push_back(a.ms), ours_mem.push_back(a.peak_kib / 1024.0);
    if (b.ms >= 0) surf_ms.push_back(b.ms), surf_mem.push_back(b.peak_kib / 1024.0);
  }
  std::filesystem::remove_all(home);
  server.stop();
  double a = median(ours_ms), b = median(surf_ms);
  double ma = median(ours_mem), mb = median(surf_mem);
  std::printf("program: %s (%zu of %d runs reached the probe)\n", program.c_str(), ours_ms.size(), runs);
  std::printf("surf:    %zu of %d runs reached the probe\n", surf_ms.size(), runs);
  std::printf("start-up to first probe, median: ours %.1f ms, surf %.1f ms, ratio %.2f (aim <= 1.2)\n", a, b,
              b > 0 ? a / b : 0.0);
  std::printf("peak memory of the process tree, median: ours %.1f MiB, surf %.1f MiB, ratio %.2f\n", ma, mb,
              mb > 0 ? ma / mb : 0.0);
  return 0;
}
