// The election and hand-off over the named mutex and pipe (in one process: a named mutex held by
// one handle is seen as taken by the next CreateMutexW, as by another process).
#include "instance_channel_windows.h"

#include <gtest/gtest.h>
#include <windows.h>
// aclapi.h and sddl.h need windows.h before them.
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "single_instance_handoff.h"

using namespace platform::services;
using namespace std::chrono_literals;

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
  std::size_t count() {
    std::lock_guard lock(mutex);
    return received.size();
  }
};

// A fresh endpoint per test, so that tests (and parallel runs) never meet.
InstanceEndpoint fresh_endpoint() {
  static int counter = 0;
  auto endpoint = instance_endpoint("app.velvaro.test." + std::to_string(GetCurrentProcessId()) + "." +
                                    std::to_string(++counter));
  EXPECT_TRUE(endpoint) << endpoint.error().message;
  return *endpoint;
}

// Writes `bytes` as one message and reports whether an acknowledgement came back.
bool send_raw(const InstanceEndpoint& endpoint, const std::string& bytes) {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  // Between two clients the single pipe instance is busy for a moment.
  for (int i = 0; i < 200 && pipe == INVALID_HANDLE_VALUE; ++i) {
    pipe = CreateFileW(endpoint.pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY)
      WaitNamedPipeW(endpoint.pipe_name.c_str(), 10);
  }
  EXPECT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  if (pipe == INVALID_HANDLE_VALUE) return false;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  DWORD done = 0;
  WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  char ack = 0;
  // The listener drops a bad message without acknowledging it and disconnects.
  bool acknowledged = ReadFile(pipe, &ack, 1, &done, nullptr) && done == 1;
  CloseHandle(pipe);
  return acknowledged;
}

}  // namespace

TEST(InstanceChannelWindows, LaterStartHandsOverAndMalformedMessagesAreDropped) {
  auto endpoint = fresh_endpoint();
  Inbox inbox;
  auto first = InstanceChannel::elect(endpoint, {{"first"}, "C:\\"}, inbox.receiver());
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_NE(*first, nullptr);

  EXPECT_FALSE(send_raw(endpoint, "garbage"));
  EXPECT_FALSE(send_raw(endpoint, "VXH1" + std::string(kMaxHandoffBytes, 'x')));

  const Handoff second{{"C:\\Programs\\Velvaro\\velvaro.exe", "velvaro://open/inbox"}, "C:\\Users\\ü"};
  auto later = InstanceChannel::elect(endpoint, second,
                                      [](Handoff) { ADD_FAILURE() << "a later start must not listen"; });
  ASSERT_TRUE(later) << later.error().message;
  EXPECT_EQ(*later, nullptr);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.received, std::vector<Handoff>{second});
}

TEST(InstanceChannelWindows, ClosedInstanceLeavesTheNextStartWinning) {
  auto endpoint = fresh_endpoint();
  Inbox inbox;
  auto first = InstanceChannel::elect(endpoint, {{"a"}, "C:\\"}, inbox.receiver());
  ASSERT_TRUE(first && *first);
  (*first)->close();
  auto next = InstanceChannel::elect(endpoint, {{"b"}, "C:\\"}, inbox.receiver());
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_NE(*next, nullptr);
  auto third = InstanceChannel::elect(endpoint, {{"c"}, "C:\\"}, inbox.receiver());
  ASSERT_TRUE(third && *third == nullptr);
  ASSERT_TRUE(inbox.wait_for(1));
}

TEST(InstanceChannelWindows, MayBeDestroyedFromItsOwnReceiver) {
  auto endpoint = fresh_endpoint();
  std::unique_ptr<InstanceChannel> channel;
  std::atomic<bool> destroyed{false};
  auto first = InstanceChannel::elect(endpoint, {{"a"}, "C:\\"}, [&](Handoff) {
    channel.reset();
    destroyed = true;
  });
  ASSERT_TRUE(first && *first);
  channel = std::move(*first);
  auto later = InstanceChannel::elect(endpoint, {{"b"}, "C:\\"}, [](Handoff) {});
  ASSERT_TRUE(later && *later == nullptr);
  for (int i = 0; i < 500 && !destroyed; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(destroyed);
  auto next = InstanceChannel::elect(endpoint, {{"c"}, "C:\\"}, [](Handoff) {});
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_NE(*next, nullptr);
}

// Wine runs every process as one user, so the other user is played by the expected SID: the
// instance that expects someone else refuses us, and a start that expects someone else refuses the
// instance before it sends anything.
TEST(InstanceChannelWindows, EachSideRefusesAPeerOfAnotherUser) {
  constexpr const wchar_t* kOther = L"S-1-5-18";
  auto endpoint = fresh_endpoint();
  auto guarded = endpoint;
  guarded.peer_sid = kOther;
  Inbox inbox;
  auto server = InstanceChannel::elect(guarded, {{"a"}, "C:\\"}, inbox.receiver());
  ASSERT_TRUE(server && *server);
  auto start = std::chrono::steady_clock::now();
  auto refused = InstanceChannel::elect(
      endpoint, {{"b"}, "C:\\"}, [](Handoff) {}, 300ms);
  EXPECT_FALSE(refused);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(inbox.count(), 0u);
  (*server)->close();

  auto honest = InstanceChannel::elect(endpoint, {{"c"}, "C:\\"}, inbox.receiver());
  ASSERT_TRUE(honest && *honest);
  auto suspicious = InstanceChannel::elect(
      guarded, {{"d"}, "C:\\"}, [](Handoff) {}, 300ms);
  ASSERT_FALSE(suspicious);
  EXPECT_NE(suspicious.error().message.find("another user"), std::string::npos) << suspicious.error().message;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(inbox.count(), 0u);
}

TEST(InstanceChannelWindows, PipeAdmitsOnlyTheUser) {
  auto endpoint = fresh_endpoint();
  auto channel = InstanceChannel::elect(endpoint, {{"a"}, "C:\\"}, [](Handoff) {});
  ASSERT_TRUE(channel && *channel);
  HANDLE pipe = CreateFileW(endpoint.pipe_name.c_str(), GENERIC_READ | READ_CONTROL, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD read = GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                               nullptr, &descriptor);
  CloseHandle(pipe);
  ASSERT_EQ(read, ERROR_SUCCESS);
  wchar_t* text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  std::wstring dacl(text);
  LocalFree(text);
  LocalFree(descriptor);
  // One access-allowed entry (full access, written generic or mapped), for the user alone; nothing
  // inherited.
  EXPECT_TRUE(dacl == L"D:P(A;;GA;;;" + endpoint.owner_sid + L")" ||
              dacl == L"D:P(A;;FA;;;" + endpoint.owner_sid + L")")
      << std::string(dacl.begin(), dacl.end());
}

TEST(InstanceChannelWindows, NoAnswerWithinPatienceIsAnError) {
  auto endpoint = fresh_endpoint();
  // Someone holds the mutex but nobody listens.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, endpoint.mutex_name.c_str());
  ASSERT_NE(mutex, nullptr);
  auto start = std::chrono::steady_clock::now();
  auto result = InstanceChannel::elect(
      endpoint, {{"x"}, "C:\\"}, [](Handoff) {}, 300ms);
  EXPECT_FALSE(result);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  CloseHandle(mutex);
}

TEST(InstanceChannelWindows, NamesCarryTheUserAndRefuseOddIdentifiers) {
  auto endpoint = instance_endpoint("app.velvaro.desktop");
  ASSERT_TRUE(endpoint);
  EXPECT_EQ(endpoint->mutex_name.rfind(L"Local\\app.velvaro.desktop.instance.S-1-", 0), 0u);
  EXPECT_EQ(endpoint->pipe_name.rfind(L"\\\\.\\pipe\\app.velvaro.desktop.instance.S-1-", 0), 0u);
  EXPECT_EQ(endpoint->peer_sid, endpoint->owner_sid);
  for (const char* bad : {"", "a\\b", "a/b"}) EXPECT_FALSE(instance_endpoint(bad)) << bad;
}
