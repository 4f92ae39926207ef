#include "instance_channel_windows.h"

#include <windows.h>
// sddl.h needs windows.h before it.
#include <sddl.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/unique_handle_windows.h"
#include "core/user_sid_windows.h"
#include "core/wide_text_windows.h"

namespace platform::services {

using detail::Handle;
using detail::current_user_sid;
using detail::process_user_sid;
using detail::system_error_text;
using detail::to_wide;
using detail::token_user_sid;
namespace {

constexpr char kAck = 'K';
// A peer that connects and then says nothing must not hold up later starts for long.
constexpr DWORD kPeerTimeoutMs = 2000;

// A security descriptor that admits `sid` alone, for the mutex and the pipe.
class OwnerOnly {
 public:
  explicit OwnerOnly(const std::wstring& sid) {
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                             nullptr))
      attributes_ = {sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
  }
  ~OwnerOnly() {
    if (descriptor_) LocalFree(descriptor_);
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

enum class Io { Done, MoreData, Failed };

// Completes an overlapped operation begun with `started`: waits up to `timeout` (and for `stop`,
// when given); on time-out or stop the operation is cancelled and waited for, so that `ov` and its
// buffer may go.
Io finish(HANDLE file, OVERLAPPED& ov, BOOL started, DWORD& bytes, DWORD timeout, HANDLE stop = nullptr) {
  bytes = 0;
  if (!started) {
    DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA) return Io::MoreData;
    if (error == ERROR_PIPE_CONNECTED) return Io::Done;
    if (error != ERROR_IO_PENDING) return Io::Failed;
    HANDLE waits[2] = {ov.hEvent, stop};
    DWORD result = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeout);
    if (result != WAIT_OBJECT_0) {
      CancelIoEx(file, &ov);
      GetOverlappedResult(file, &ov, &bytes, TRUE);
      return Io::Failed;
    }
  }
  if (GetOverlappedResult(file, &ov, &bytes, FALSE)) return Io::Done;
  return GetLastError() == ERROR_MORE_DATA ? Io::MoreData : Io::Failed;
}

struct Overlapped {
  Overlapped() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  // A fresh OVERLAPPED for the next operation; false when the event could not be made.
  OVERLAPPED* next() {
    if (!event) return nullptr;
    ResetEvent(event.get());
    ov = OVERLAPPED{};
    ov.hEvent = event.get();
    return &ov;
  }
  Handle event;
  OVERLAPPED ov{};
};

Io write_message(HANDLE pipe, Overlapped& io, std::string_view bytes, DWORD timeout, HANDLE stop = nullptr) {
  OVERLAPPED* ov = io.next();
  if (!ov) return Io::Failed;
  DWORD written = 0;
  BOOL started = WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, ov);
  Io result = finish(pipe, *ov, started, written, timeout, stop);
  return result == Io::Done && written == bytes.size() ? Io::Done : Io::Failed;
}

Io read_message(HANDLE pipe, Overlapped& io, std::string& buffer, DWORD& size, DWORD timeout,
                HANDLE stop = nullptr) {
  OVERLAPPED* ov = io.next();
  if (!ov) return Io::Failed;
  BOOL started = ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, ov);
  return finish(pipe, *ov, started, size, timeout, stop);
}

// The client's token user, read by identifying as the client for a moment.
bool client_is(HANDLE pipe, const std::wstring& sid) {
  if (!ImpersonateNamedPipeClient(pipe)) return false;
  HANDLE raw = nullptr;
  BOOL opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw);
  // Staying in the client's identity would be worse than ending here.
  if (!RevertToSelf()) std::abort();
  if (!opened) return false;
  Handle token(raw);
  auto user = token_user_sid(token.get());
  return user && *user == sid;
}

enum class Delivery { Delivered, NoListener, Retry };

// One attempt to give `message` to the running instance.
Result<Delivery> try_deliver(const InstanceEndpoint& endpoint, const std::string& message) {
  // Identification only: the instance may learn who we are, not act as us.
  Handle pipe(CreateFileW(endpoint.pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  if (!pipe) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Delivery::NoListener;
    if (error == ERROR_PIPE_BUSY) {
      WaitNamedPipeW(endpoint.pipe_name.c_str(), 100);
      return Delivery::Retry;
    }
    if (error == ERROR_ACCESS_DENIED) return fail("the instance pipe belongs to another user");
    return fail("cannot open the instance pipe: " + system_error_text(error));
  }
  ULONG server = 0;
  if (!GetNamedPipeServerProcessId(pipe.get(), &server)) return Delivery::Retry;
  auto owner = process_user_sid(server);
  if (!owner) return Delivery::Retry;  // gone already, or not ours to inspect: never handed anything
  if (*owner != endpoint.peer_sid) return fail("the instance pipe belongs to another user");
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) return Delivery::Retry;
  Overlapped io;
  if (write_message(pipe.get(), io, message, kPeerTimeoutMs) != Io::Done) return Delivery::Retry;
  std::string ack(1, '\0');
  DWORD size = 0;
  if (read_message(pipe.get(), io, ack, size, kPeerTimeoutMs) != Io::Done || size != 1 || ack[0] != kAck)
    return Delivery::Retry;
  return Delivery::Delivered;
}

}  // namespace

Result<InstanceEndpoint> instance_endpoint(std::string_view identifier) {
  auto name = to_wide(identifier);
  if (!name || name->empty() || name->find_first_of(L"\\/") != std::wstring::npos)
    return fail("invalid instance name");
  auto sid = current_user_sid();
  if (!sid) return std::unexpected(sid.error());
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
    return fail("cannot read the session: " + system_error_text(GetLastError()));
  // Pipe names are machine-wide, mutex names under Local\ are the session's: both carry the user
  // and the pipe the session too, so that each session of a user has its own instance.
  InstanceEndpoint endpoint;
  endpoint.mutex_name = L"Local\\" + *name + L".instance." + *sid;
  endpoint.pipe_name = L"\\\\.\\pipe\\" + *name + L".instance." + *sid + L"." + std::to_wstring(session);
  endpoint.owner_sid = *sid;
  endpoint.peer_sid = *sid;
  return endpoint;
}

struct InstanceChannel::Listener {
  Listener(HANDLE p, HANDLE s, HANDLE m, Receiver r, std::wstring sid)
      : pipe(p), stop(s), mutex(m), receiver(std::move(r)), peer_sid(std::move(sid)) {}
  // The pipe closes before the mutex: a start that wins the mutex finds the pipe name free.
  ~Listener() {
    CloseHandle(pipe);
    CloseHandle(stop);
    CloseHandle(mutex);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  void serve(Overlapped& io);

  HANDLE pipe;
  HANDLE stop;
  HANDLE mutex;
  Receiver receiver;
  std::wstring peer_sid;
};

Result<std::unique_ptr<InstanceChannel>> InstanceChannel::elect(const InstanceEndpoint& endpoint,
                                                                const Handoff& mine, Receiver receiver,
                                                                std::chrono::milliseconds patience) {
  auto message = encode_handoff(mine);
  OwnerOnly security(endpoint.owner_sid);
  if (!security.get())
    return fail("cannot describe the instance's access: " + system_error_text(GetLastError()));
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::minstd_rand jitter(static_cast<unsigned>(GetCurrentProcessId()));

  for (;;) {
    Handle mutex(CreateMutexW(security.get(), FALSE, endpoint.mutex_name.c_str()));
    const DWORD created = GetLastError();
    if (!mutex) return fail("cannot create the instance mutex: " + system_error_text(created));
    if (created != ERROR_ALREADY_EXISTS) {
      // The first instance flag refuses a pipe of this name that someone else made first.
      Handle pipe(
          CreateNamedPipeW(endpoint.pipe_name.c_str(),
                           PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                           PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                           1, 4096, static_cast<DWORD>(kMaxHandoffBytes), 0, security.get()));
      if (!pipe) return fail("cannot create the instance pipe: " + system_error_text(GetLastError()));
      Handle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
      if (!stop) return fail("cannot create an event: " + system_error_text(GetLastError()));
      auto state = std::make_shared<Listener>(pipe.release(), stop.release(), mutex.release(),
                                              std::move(receiver), endpoint.peer_sid);
      return std::unique_ptr<InstanceChannel>(new InstanceChannel(std::move(state)));
    }
    // Not ours: let go at once, so that the mutex ends with the running instance.
    CloseHandle(mutex.release());

    if (!message) return fail("the argument list is too large to hand over to the running instance");
    auto delivery = try_deliver(endpoint, *message);
    if (!delivery) return std::unexpected(delivery.error());
    if (*delivery == Delivery::Delivered) return std::unique_ptr<InstanceChannel>();
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("the running instance did not accept the hand-off");
    // The winner may still be setting up its pipe; spread the retries of concurrent starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + jitter() % 15));
  }
}

InstanceChannel::InstanceChannel(std::shared_ptr<Listener> listener) : listener_(std::move(listener)) {
  thread_ = std::thread([state = listener_] { listen_loop(state); });
}

InstanceChannel::~InstanceChannel() {
  close();
}

void InstanceChannel::close() {
  std::call_once(closed_, [this] {
    SetEvent(listener_->stop);
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // called from a receiver: the loop sees the stop when it returns
      else
        thread_.join();
    }
    listener_.reset();  // closes the pipe and the mutex, or leaves that to a detached loop's end
  });
}

void InstanceChannel::listen_loop(const std::shared_ptr<Listener>& listener) {
  Overlapped io;
  while (WaitForSingleObject(listener->stop, 0) != WAIT_OBJECT_0) {
    OVERLAPPED* ov = io.next();
    if (!ov) return;
    DWORD ignored = 0;
    BOOL started = ConnectNamedPipe(listener->pipe, ov);
    if (finish(listener->pipe, *ov, started, ignored, INFINITE, listener->stop) == Io::Done)
      listener->serve(io);
    DisconnectNamedPipe(listener->pipe);
  }
}

void InstanceChannel::Listener::serve(Overlapped& io) {
  std::string buffer(kMaxHandoffBytes, '\0');
  DWORD size = 0;
  // A message larger than the buffer comes back as MoreData and is dropped whole.
  if (read_message(pipe, io, buffer, size, kPeerTimeoutMs, stop) != Io::Done) return;
  if (!client_is(pipe, peer_sid)) return;
  auto handoff = decode_handoff(std::string_view(buffer.data(), size));
  if (!handoff) return;
  if (write_message(pipe, io, std::string_view(&kAck, 1), kPeerTimeoutMs, stop) != Io::Done) return;
  // Disconnecting drops what the client has not read yet: wait until it has closed its end.
  std::string rest(1, '\0');
  DWORD ignored = 0;
  read_message(pipe, io, rest, ignored, kPeerTimeoutMs, stop);
  try {
    receiver(std::move(*handoff));
  } catch (...) {
    // A failing receiver must not end the listener; the hand-off is lost, later ones still arrive.
  }
}

}  // namespace platform::services
