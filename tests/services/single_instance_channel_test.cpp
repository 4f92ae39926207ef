// The hand-off message and the election between instances (in one process: flock locks belong to
// open files, so two elections here behave like two processes).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "instance_channel_linux.h"
#include "single_instance_handoff.h"
#include "temp_home.h"
#include "xdg_paths_linux.h"

using namespace platform::services;
using namespace std::chrono_literals;

TEST(Handoff, RoundTripsAnyBytes) {
  const Handoff cases[] = {
      {{}, ""},
      {{"/usr/bin/velvaro"}, "/home/u"},
      {{"/p", "velvaro://open/inbox", "", std::string("a\0b\xff", 4)}, "/tmp/with space"},
  };
  for (const auto& handoff : cases) {
    auto message = encode_handoff(handoff);
    ASSERT_TRUE(message);
    EXPECT_EQ(decode_handoff(*message), handoff);
  }
}

TEST(Handoff, RejectsMalformedAndOversized) {
  auto good = *encode_handoff({{"/p", "x"}, "/w"});
  const std::string malformed[] = {
      "",
      "VXH1",
      "XXXX" + good.substr(4),
      good.substr(0, good.size() - 1),  // truncated
      good + "!",                       // trailing bytes
      std::string("VXH1\xff\xff\xff\x7f", 8),  // absurd argument count
  };
  for (const auto& message : malformed) EXPECT_FALSE(decode_handoff(message)) << message.size();
  EXPECT_FALSE(encode_handoff({{std::string(kMaxHandoffBytes, 'a')}, "/"}));
}

namespace {

struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Handoff> received;

  InstanceChannel::Receiver receiver() {
    return [this](Handoff h) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(h));
      changed.notify_all();
    };
  }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return received.size() >= count; });
  }
};

void send_raw(const std::filesystem::path& socket_path, const std::string& bytes) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int size = 1 << 20;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  char ack = 0;
  // The listener drops a bad message without acknowledging it and closes the connection.
  EXPECT_EQ(recv(fd, &ack, 1, 0), 0);
  close(fd);
}

}  // namespace

TEST(InstanceChannel, LaterStartHandsOverAndMalformedMessagesAreDropped) {
  services_test::TempHome home;
  auto dir = private_runtime_dir("app.velvaro.test");
  ASSERT_TRUE(dir) << dir.error().message;
  Inbox inbox;
  auto first = InstanceChannel::elect(*dir, {{"first"}, "/"}, inbox.receiver());
  ASSERT_TRUE(first && *first);

  send_raw(*dir / "instance.sock", "garbage");
  send_raw(*dir / "instance.sock", "VXH1" + std::string(kMaxHandoffBytes, 'x'));

  const Handoff second{{"/usr/bin/velvaro", "velvaro://open/inbox"}, "/somewhere"};
  auto later = InstanceChannel::elect(*dir, second, [](Handoff) { FAIL() << "a later start must not listen"; });
  ASSERT_TRUE(later) << later.error().message;
  EXPECT_EQ(*later, nullptr);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.received, std::vector<Handoff>{second});
}

TEST(InstanceChannel, ClosedOrCrashedInstanceLeavesTheNextStartWinning) {
  services_test::TempHome home;
  auto dir = *private_runtime_dir("app.velvaro.test");
  Inbox inbox;
  auto first = InstanceChannel::elect(dir, {{"a"}, "/"}, inbox.receiver());
  ASSERT_TRUE(first && *first);
  (*first)->close();
  EXPECT_FALSE(std::filesystem::exists(dir / "instance.sock"));

  // A crash leaves the socket file behind (the kernel drops only the lock).
  services_test::write_text(dir / "instance.sock", "stale");
  auto next = InstanceChannel::elect(dir, {{"b"}, "/"}, inbox.receiver());
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_NE(*next, nullptr);
  auto third = InstanceChannel::elect(dir, {{"c"}, "/"}, inbox.receiver());
  ASSERT_TRUE(third && *third == nullptr);
  ASSERT_TRUE(inbox.wait_for(1));
}

TEST(InstanceChannel, MayBeDestroyedFromItsOwnReceiver) {
  // As when a hand-off in flight holds the last reference to the application.
  services_test::TempHome home;
  auto dir = *private_runtime_dir("app.velvaro.test");
  std::unique_ptr<InstanceChannel> channel;
  std::atomic<bool> destroyed{false};
  auto first = InstanceChannel::elect(dir, {{"a"}, "/"}, [&](Handoff) {
    channel.reset();
    destroyed = true;
  });
  ASSERT_TRUE(first && *first);
  channel = std::move(*first);
  auto later = InstanceChannel::elect(dir, {{"b"}, "/"}, [](Handoff) {});
  ASSERT_TRUE(later && *later == nullptr);
  for (int i = 0; i < 500 && !destroyed; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(destroyed);
  auto next = InstanceChannel::elect(dir, {{"c"}, "/"}, [](Handoff) {});
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_NE(*next, nullptr);
}

TEST(InstanceChannel, NoAnswerWithinPatienceIsAnError) {
  services_test::TempHome home;
  auto dir = *private_runtime_dir("app.velvaro.test");
  // Someone holds the lock but nobody listens.
  int fd = open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  auto start = std::chrono::steady_clock::now();
  auto result = InstanceChannel::elect(dir, {{"x"}, "/"}, [](Handoff) {}, 300ms);
  EXPECT_FALSE(result);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  close(fd);
}

TEST(PrivateRuntimeDir, RefusesFoldersOthersCouldEnter) {
  services_test::TempHome home;
  auto made = private_runtime_dir("app.velvaro.test");
  ASSERT_TRUE(made);
  struct stat info {};
  ASSERT_EQ(stat(made->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  chmod(made->c_str(), 0755);
  EXPECT_FALSE(private_runtime_dir("app.velvaro.test"));
  std::filesystem::create_directories(home.root() / "elsewhere");
  symlink((home.root() / "elsewhere").c_str(), (home.runtime() / "linked").c_str());
  EXPECT_FALSE(private_runtime_dir("linked"));
  EXPECT_FALSE(private_runtime_dir("../escape"));

  // Without XDG_RUNTIME_DIR the per-user cache folder takes its place, with the same checks.
  unsetenv("XDG_RUNTIME_DIR");
  auto fallback = private_runtime_dir("app.velvaro.test");
  ASSERT_TRUE(fallback) << fallback.error().message;
  EXPECT_EQ(*fallback, home.root() / "cache" / "app.velvaro.test");
}
