// Start-up of the program beside Debian's `surf` (a bare WebKitGTK browser) and Chromium's app window,
// all showing the same start page against the same loopback server, started in turns within one run:
// - exec → first request: from the spawn to the start page's first request to the server (its probe
//   of /login);
// - peak PSS: the largest sum of the proportional set sizes (smaps_rollup) of the whole process tree,
//   sampled from that request until the workspace page has loaded and a settling second has passed;
//   the peak's split by process (UI, web, network, other) is printed too.
// Run under a display and a session bus (scripts/bench), inside `unshare -n` when others use port 47615.
//   gtk_startup_bench [runs] [program]
#include <fcntl.h>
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
#include <functional>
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
constexpr int kPort = 47615;
const std::string kOrigin = "http://127.0.0.1:" + std::to_string(kPort);

std::atomic<std::int64_t> g_first_probe{0};  // Clock ticks; 0 = none yet
std::atomic<std::int64_t> g_loaded{0};

// A workspace-like page: a header, a side bar and a few hundred rows built by script; it reports
// once it has loaded and painted.
constexpr const char* kWorkspace = R"(<!doctype html>
<html lang="de"><head><meta charset="utf-8"><title>Workspace</title>
<style>
  body { margin: 0; font: 14px/1.4 system-ui, sans-serif; display: grid; grid-template: 48px 1fr / 220px 1fr; height: 100vh; }
  header { grid-column: 1 / 3; background: #1d2a44; color: #fff; display: flex; align-items: center; padding: 0 16px; }
  nav { background: #f3f4f7; padding: 12px; } nav a { display: block; padding: 6px 8px; color: #223; text-decoration: none; border-radius: 4px; }
  nav a:hover { background: #e2e5ec; } main { overflow: auto; padding: 0 16px; }
  .row { display: grid; grid-template-columns: 90px 1fr 120px 90px; gap: 12px; padding: 8px 4px; border-bottom: 1px solid #e6e8ee; }
  .row:nth-child(odd) { background: #fafbfc; } .key { color: #5560a0; font-weight: 600; } .state { border-radius: 10px; background: #dfe8ff; padding: 0 8px; }
</style></head>
<body><header><strong>Inbox</strong></header>
<nav><a href="#">Inbox</a><a href="#">Meine Issues</a><a href="#">Dashboard</a><a href="#">Einstellungen</a></nav>
<main id="list"></main>
<script>
  const list = document.getElementById("list"), states = ["Offen", "In Arbeit", "Review", "Erledigt"];
  for (let i = 1; i <= 400; ++i) {
    const row = document.createElement("div");
    row.className = "row";
    row.innerHTML = `<span class="key">VX-${1000 + i}</span><span>Issue ${i}: Beschreibung mit etwas Text</span>` +
                    `<span class="state">${states[i % 4]}</span><span>${(i * 7) % 28 + 1}.12.</span>`;
    list.appendChild(row);
  }
  addEventListener("load", () => requestAnimationFrame(() => requestAnimationFrame(() =>
    fetch("/loaded", { cache: "no-store" }).catch(() => {}))));
</script></body></html>)";

struct Proc {
  pid_t pid = 0;
  pid_t ppid = 0;
  std::string cmdline;
};

std::vector<Proc> all_processes() {
  std::vector<Proc> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string s;
    if (!std::getline(stat, s)) continue;
    auto close = s.rfind(')');
    if (close == std::string::npos || close + 2 >= s.size()) continue;
    std::istringstream rest(s.substr(close + 2));
    char state;
    Proc p;
    rest >> state >> p.ppid;
    p.pid = std::stoi(name);
    std::ifstream cmd(entry.path() / "cmdline");
    std::getline(cmd, p.cmdline, '\0');
    std::string arg;
    while (std::getline(cmd, arg, '\0')) p.cmdline += " " + arg;
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Proc> tree_of(pid_t root) {
  auto procs = all_processes();
  std::set<pid_t> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const Proc& p : procs)
      if (tree.contains(p.ppid) && tree.insert(p.pid).second) grew = true;
  }
  std::vector<Proc> out;
  for (Proc& p : procs)
    if (tree.contains(p.pid)) out.push_back(std::move(p));
  return out;
}

long pss_kib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line))
    if (line.starts_with("Pss:")) return std::stol(line.substr(4));
  return 0;
}

// Which part of a browser a process is.
std::string role_of(const Proc& p, pid_t root) {
  const std::string& c = p.cmdline;
  if (p.pid == root) return "ui";
  if (c.find("WebKitWebProcess") != std::string::npos || c.find("--type=renderer") != std::string::npos) return "web";
  if (c.find("WebKitNetworkProcess") != std::string::npos || c.find("network.mojom") != std::string::npos)
    return "network";
  if (c.find("WebKitGPUProcess") != std::string::npos || c.find("--type=gpu-process") != std::string::npos) return "gpu";
  return "other";
}

void kill_tree(pid_t root) {
  for (const Proc& p : tree_of(root)) kill(p.pid, SIGKILL);
  waitpid(root, nullptr, 0);
}

struct Sample {
  double ms = -1;      // exec → first request
  double load_ms = -1; // exec → workspace loaded
  double peak_mib = 0;
  std::map<std::string, double> split_mib;  // by role, at the peak
};

struct Program {
  std::string name;
  // The command for one run; `home` is that run's fresh home folder.
  std::function<std::vector<std::string>(const std::string& home)> argv;
  std::vector<std::string> env;  // added to the environment
  std::vector<Sample> samples;
};

double since(Clock::time_point start, std::int64_t ticks) {
  return std::chrono::duration<double, std::milli>(Clock::duration(ticks) - start.time_since_epoch()).count();
}

Sample measure(const Program& program, const std::string& home) {
  std::vector<std::string> argv_text = program.argv(home);
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.starts_with("HOME=") || v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("XDG_DATA_HOME=") ||
        v.starts_with("XDG_CACHE_HOME=") || v.starts_with("XDG_STATE_HOME=") || v.starts_with("XDG_RUNTIME_DIR="))
      continue;
    env_text.push_back(v);
  }
  std::filesystem::create_directories(home);
  env_text.push_back("HOME=" + home);
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    std::string dir = home + "/" + var;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    env_text.push_back(std::string(var) + "=" + dir);
  }
  for (const auto& e : program.env) env_text.push_back(e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  g_first_probe = 0;
  g_loaded = 0;
  Sample s;
  auto start = Clock::now();
  pid_t pid = 0;
  // Their chatter (Chromium's above all) would bury the figures.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return s;
  // Until the first request nothing is sampled, so that the sampling does not slow the start.
  while (Clock::now() - start < std::chrono::seconds(30) && !g_first_probe.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (std::int64_t t = g_first_probe.load()) s.ms = since(start, t);
  Clock::time_point settle_end = Clock::time_point::max();
  while (s.ms >= 0 && Clock::now() < std::min(settle_end, start + std::chrono::seconds(30))) {
    std::map<std::string, double> split;
    double total = 0;
    for (const Proc& p : tree_of(pid)) {
      double mib = pss_kib(p.pid) / 1024.0;
      split[role_of(p, pid)] += mib;
      total += mib;
    }
    if (total > s.peak_mib) s.peak_mib = total, s.split_mib = split;
    if (std::int64_t t = g_loaded.load(); t && s.load_ms < 0) {
      s.load_ms = since(start, t);
      settle_end = Clock::now() + std::chrono::seconds(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill_tree(pid);
  if (s.load_ms < 0) s.peak_mib = 0;  // the workspace never loaded: no memory figure
  return s;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <class F>
double median_of(const Program& p, F field) {
  std::vector<double> v;
  for (const Sample& s : p.samples)
    if (double x = field(s); x >= 0) v.push_back(x);
  return median(v);
}

std::string load_average() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::string velvaro = argc > 2 && argv[2][0] ? argv[2] : VELVARO_BENCH_PROGRAM;
  auto page = velvaro::make_asset_table().get("/index.html");
  if (!page) {
    std::fprintf(stderr, "no start page in the context\n");
    return 1;
  }
  httplib::Server server;
  server.Get("/login", [](const httplib::Request&, httplib::Response& res) {
    std::int64_t expected = 0;
    g_first_probe.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
    res.set_content("", "text/plain");
  });
  server.Get("/loaded", [](const httplib::Request&, httplib::Response& res) {
    std::int64_t expected = 0;
    g_loaded.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
    res.set_content("", "text/plain");
  });
  server.Get("/index.html", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(page->begin(), page->end()), "text/html");
  });
  server.Get("/app", [](const httplib::Request&, httplib::Response& res) { res.set_content(kWorkspace, "text/html"); });
  if (!server.bind_to_port("127.0.0.1", kPort)) {
    std::fprintf(stderr, "port %d is taken (run inside unshare -n)\n", kPort);
    return 1;
  }
  std::thread([&] { server.listen_after_bind(); }).detach();

  const std::string start_page = kOrigin + "/index.html";
  std::vector<Program> programs{
      {"velvaro", [&](const std::string&) { return std::vector<std::string>{velvaro}; }, {}, {}},
      {"surf", [&](const std::string&) { return std::vector<std::string>{"surf", start_page}; }, {}, {}},
      {"chromium --app",
       [&](const std::string& home) {
         return std::vector<std::string>{"chromium", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + home + "/profile",
                                         "--no-first-run", "--no-default-browser-check",
                                         "--disable-background-networking", "--disable-component-update",
                                         "--disable-sync", "--disable-default-apps", "--disable-extensions",
                                         "--password-store=basic", "--app=" + start_page};
       },
       {},
       {}},
      {"velvaro, acceleration forced on", [&](const std::string&) { return std::vector<std::string>{velvaro}; },
       {"VELVARO_HARDWARE_ACCELERATION=on"}, {}},
  };

  char tmpl[] = "/tmp/gtk-startup-XXXXXX";
  std::string home = mkdtemp(tmpl);
  std::string load_before = load_average();
  for (int i = 0; i < runs; ++i) {
    // Interleaved, and the order turns each round, so that no program always follows the same one.
    for (std::size_t k = 0; k < programs.size(); ++k) {
      std::size_t j = (k + static_cast<std::size_t>(i)) % programs.size();
      programs[j].samples.push_back(measure(programs[j], home + "/" + std::to_string(i) + "-" + std::to_string(j)));
    }
  }
  std::filesystem::remove_all(home);
  server.stop();

  std::printf("load average before: %s, after: %s; %d interleaved runs each, medians\n", load_before.c_str(),
              load_average().c_str(), runs);
  const Program& ours = programs[0];
  double ours_ms = median_of(ours, [](const Sample& s) { return s.ms; });
  double ours_mib = median_of(ours, [](const Sample& s) { return s.load_ms >= 0 ? s.peak_mib : -1; });
  std::printf("%-34s %8s %10s %9s %9s %8s %8s %8s %8s  %s\n", "program", "first ms", "loaded ms", "PSS MiB",
              "ms ratio", "PSS rat.", "ui", "web", "network", "other (MiB at the peak)");
  for (const Program& p : programs) {
    double ms = median_of(p, [](const Sample& s) { return s.ms; });
    double load = median_of(p, [](const Sample& s) { return s.load_ms; });
    double mib = median_of(p, [](const Sample& s) { return s.load_ms >= 0 ? s.peak_mib : -1; });
    auto role = [&](const char* r) {
      return median_of(p, [r](const Sample& s) {
        if (s.load_ms < 0) return -1.0;
        auto it = s.split_mib.find(r);
        return it == s.split_mib.end() ? 0.0 : it->second;
      });
    };
    std::size_t reached = std::count_if(p.samples.begin(), p.samples.end(), [](const Sample& s) { return s.load_ms >= 0; });
    std::printf("%-34s %8.0f %10.0f %9.1f %9.2f %8.2f %8.1f %8.1f %8.1f %8.1f  (%zu/%d loaded)\n", p.name.c_str(), ms,
                load, mib, ms > 0 ? ours_ms / ms : 0, mib > 0 ? ours_mib / mib : 0, role("ui"), role("web"),
                role("network"), role("gpu") + role("other"), reached, runs);
  }
  std::printf("(ratios: velvaro's median divided by the program's)\n");
  // Every run's exec -> first request, in the order run: a slow spell of the machine shows as a
  // column slow for all.
  for (const Program& p : programs) {
    std::printf("%-34s", p.name.c_str());
    for (const Sample& s : p.samples) std::printf(" %5.0f", s.ms);
    std::printf("\n");
  }
  double surf_ms = median_of(programs[1], [](const Sample& s) { return s.ms; });
  double chrome_ms = median_of(programs[2], [](const Sample& s) { return s.ms; });
  double surf_mib = median_of(programs[1], [](const Sample& s) { return s.load_ms >= 0 ? s.peak_mib : -1; });
  auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
  std::printf("target exec -> first request <= 0.8 x surf: %.2f, %s\n", ours_ms / surf_ms,
              verdict(ours_ms > 0 && ours_ms <= 0.8 * surf_ms));
  std::printf("target exec -> first request <= chromium --app: %.2f, %s\n", ours_ms / chrome_ms,
              verdict(ours_ms > 0 && ours_ms <= chrome_ms));
  std::printf("target peak PSS, workspace loaded <= 0.8 x surf: %.2f, %s\n", ours_mib / surf_mib,
              verdict(ours_mib > 0 && ours_mib <= 0.8 * surf_mib));
  return 0;
}
