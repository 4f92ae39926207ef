// Real processes: the single-instance hand-off between starts, and a window-state file that a
// SIGKILL cannot leave half-written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/json.h"
#include "temp_home.h"
#include "window_state_file.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output
};

Child spawn(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  int pipe_fds[2];
  EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(3);
    execv(argv[0], argv.data());
    _exit(4);
  }
  close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

// The child's first line of output, or "" after `timeout`.
std::string first_line(const Child& child, std::chrono::milliseconds timeout) {
  std::string line;
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd p{child.out, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char c;
    if (read(child.out, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

// The exit code, or -1 when the child is still running after `timeout`.
int wait_exit(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  do {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(2ms);
  } while (Clock::now() < deadline);
  return -1;
}

std::vector<platform::Json> log_lines(const std::filesystem::path& log, std::size_t expected) {
  std::vector<platform::Json> lines;
  for (auto deadline = Clock::now() + 5s; Clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
    lines.clear();
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(platform::Json::parse(line));
    if (lines.size() >= expected) break;
  }
  return lines;
}

class SingleInstanceE2e : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VX_PROBE_LOG", log.c_str(), 1); }
  services_test::TempHome home;
  std::filesystem::path log = home.root() / "handoffs.log";
  std::string probe = INSTANCE_PROBE;
};

}  // namespace

TEST_F(SingleInstanceE2e, SecondStartHandsOverArgumentsAndWorkingDirectoryAndExitsWithin1s) {
  Child first = spawn({probe}, home.root());
  ASSERT_EQ(first_line(first, 5s), "primary");

  const auto elsewhere = home.root() / "some where";
  std::filesystem::create_directories(elsewhere);
  auto started = Clock::now();
  Child second = spawn({probe, "velvaro://open/inbox"}, elsewhere);
  EXPECT_EQ(wait_exit(second.pid, 1s), 0);
  EXPECT_LT(Clock::now() - started, 1s);
  EXPECT_EQ(first_line(second, 0ms), "");  // it never became an instance

  auto lines = log_lines(log, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["args"], (platform::Json{probe, "velvaro://open/inbox"}));
  EXPECT_EQ(lines[0]["cwd"], elsewhere.string());

  kill(first.pid, SIGTERM);
  EXPECT_EQ(wait_exit(first.pid, 5s), 0);
  // Its clean-up removed the socket, and the next start wins at once.
  Child next = spawn({probe}, home.root());
  EXPECT_EQ(first_line(next, 5s), "primary");
  kill(next.pid, SIGKILL);
  wait_exit(next.pid, 5s);
}

TEST_F(SingleInstanceE2e, KilledInstanceLeavesNothingThatBlocksTheNextStart) {
  Child first = spawn({probe}, home.root());
  ASSERT_EQ(first_line(first, 5s), "primary");
  kill(first.pid, SIGKILL);
  wait_exit(first.pid, 5s);
  Child next = spawn({probe}, home.root());
  EXPECT_EQ(first_line(next, 5s), "primary");
  Child later = spawn({probe, "x"}, home.root());
  EXPECT_EQ(wait_exit(later.pid, 5s), 0);
  EXPECT_EQ(log_lines(log, 1).size(), 1u);
  kill(next.pid, SIGKILL);
  wait_exit(next.pid, 5s);
}

TEST_F(SingleInstanceE2e, TwentyConcurrentStartsLeaveOneInstanceAndEveryHandoffArrives) {
  constexpr int kStarts = 20;
  std::vector<Child> children;
  for (int i = 0; i < kStarts; ++i) children.push_back(spawn({probe, "start-" + std::to_string(i)}, home.root()));

  // Each start either announces itself as the instance or ends, closing its output.
  std::vector<int> instances;
  std::set<std::string> expected;
  for (int i = 0; i < kStarts; ++i) {
    if (first_line(children[i], 10s) == "primary") {
      instances.push_back(i);
      continue;
    }
    EXPECT_EQ(wait_exit(children[i].pid, 10s), 0) << "start-" << i;
    expected.insert("start-" + std::to_string(i));
  }
  ASSERT_EQ(instances.size(), 1u);
  const pid_t instance = children[instances[0]].pid;
  EXPECT_EQ(wait_exit(instance, 0ms), -1);

  auto lines = log_lines(log, kStarts - 1);
  std::set<std::string> received;
  for (const auto& line : lines) received.insert(line["args"][1].get<std::string>());
  EXPECT_EQ(lines.size(), std::size_t(kStarts - 1));
  EXPECT_EQ(received, expected);

  kill(instance, SIGTERM);
  EXPECT_EQ(wait_exit(instance, 5s), 0);
}

TEST(WindowStateE2e, FileStaysWholeWhenTheWriterIsKilled) {
  services_test::TempHome home;
  const auto file = home.config() / ".window-state.json";
  setenv("VX_STATE_FILE", file.c_str(), 1);
  std::minstd_rand random(42);
  for (int round = 0; round < 5; ++round) {
    Child writer = spawn({WINDOW_STATE_WRITER}, home.root());
    ASSERT_EQ(first_line(writer, 5s), "writing");
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 80));
    kill(writer.pid, SIGKILL);
    wait_exit(writer.pid, 5s);
    auto text = services_test::read_text(file);
    auto decoded = platform::services::decode_window_states(text);
    ASSERT_TRUE(decoded) << "round " << round << ": " << text.size() << " bytes";
    EXPECT_EQ(decoded->size(), 200u);
  }
}
