#include "instance_channel_linux.h"
#include "unique_fd_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace platform::services {
namespace {

constexpr char kAck = 'K';
// A peer that connects and then says nothing must not hold up later starts for long.
constexpr int kPeerTimeoutMs = 2000;

std::string errno_text() { return std::strerror(errno); }

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred &&
         cred.uid == geteuid();
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) return fail("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & POLLIN);
  }
}

enum class Delivery { Delivered, NoListener, Retry };

// One attempt to give `message` to the running instance.
Result<Delivery> try_deliver(const sockaddr_un& address, const std::string& message) {
  Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return fail("socket: " + errno_text());
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN) return Delivery::NoListener;
    return fail("connect: " + errno_text());
  }
  if (!peer_is_same_user(fd.get())) return fail("the instance socket belongs to another user");
  int buffer = static_cast<int>(message.size() + 4096);
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  if (::send(fd.get(), message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size()))
    return Delivery::Retry;
  if (!wait_readable(fd.get(), kPeerTimeoutMs)) return Delivery::Retry;
  char ack = 0;
  if (::recv(fd.get(), &ack, 1, 0) != 1 || ack != kAck) return Delivery::Retry;
  return Delivery::Delivered;
}

}  // namespace

Result<std::unique_ptr<InstanceChannel>> InstanceChannel::elect(const std::filesystem::path& dir,
                                                                 const Handoff& mine, Receiver receiver,
                                                                 std::chrono::milliseconds patience) {
  const auto lock_path = dir / "instance.lock";
  const auto socket_path = dir / "instance.sock";
  auto address = socket_address(socket_path);
  if (!address) return std::unexpected(address.error());
  auto message = encode_handoff(mine);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::minstd_rand jitter(static_cast<unsigned>(getpid()));

  for (;;) {
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) return fail("cannot open " + lock_path.string() + ": " + errno_text());
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      // We hold the lock, so any socket file left here is a dead instance's.
      ::unlink(socket_path.c_str());
      Fd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
      if (listener.get() < 0) return fail("socket: " + errno_text());
      if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return fail("cannot bind " + socket_path.string() + ": " + errno_text());
      ::chmod(socket_path.c_str(), 0600);
      if (::listen(listener.get(), SOMAXCONN) != 0) return fail("listen: " + errno_text());
      Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
      if (wake.get() < 0) return fail("eventfd: " + errno_text());
      auto state = std::make_shared<Listener>(listener.release(), wake.release(), std::move(receiver));
      return std::unique_ptr<InstanceChannel>(new InstanceChannel(lock.release(), std::move(state), socket_path));
    }
    if (errno != EWOULDBLOCK) return fail("cannot lock " + lock_path.string() + ": " + errno_text());
    ::close(lock.release());

    if (!message) return fail("the argument list is too large to hand over to the running instance");
    auto delivery = try_deliver(*address, *message);
    if (!delivery) return std::unexpected(delivery.error());
    if (*delivery == Delivery::Delivered) return std::unique_ptr<InstanceChannel>();
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("the running instance did not accept the hand-off");
    // The winner may still be setting up its socket; spread the retries of concurrent starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + jitter() % 15));
  }
}

struct InstanceChannel::Listener {
  Listener(int listen, int wake, Receiver r) : listen_fd(listen), wake_fd(wake), receiver(std::move(r)) {}
  ~Listener() {
    ::close(listen_fd);
    ::close(wake_fd);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  void serve(int connection);

  int listen_fd;
  int wake_fd;
  Receiver receiver;
};

InstanceChannel::InstanceChannel(int lock_fd, std::shared_ptr<Listener> listener, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), listener_(std::move(listener)), socket_path_(std::move(socket_path)) {
  thread_ = std::thread([state = listener_] { listen_loop(state); });
}

InstanceChannel::~InstanceChannel() { close(); }

void InstanceChannel::close() {
  std::call_once(closed_, [this] {
    std::uint64_t one = 1;
    if (::write(listener_->wake_fd, &one, sizeof one) < 0) {
      // The eventfd cannot be full after a single write; nothing to do.
    }
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // called from a receiver: the loop sees the wake-up when it returns
      else
        thread_.join();
    }
    // No new connection can reach the socket once its name is gone.
    ::unlink(socket_path_.c_str());
    ::shutdown(listener_->listen_fd, SHUT_RDWR);
    listener_.reset();  // closes the socket, or leaves that to a detached loop's end
    ::close(lock_fd_);  // the flock goes last: the next start finds no socket of ours
  });
}

void InstanceChannel::listen_loop(const std::shared_ptr<Listener>& listener) {
  for (;;) {
    pollfd fds[2] = {{listener->listen_fd, POLLIN, 0}, {listener->wake_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int connection = ::accept4(listener->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    listener->serve(connection);
    ::close(connection);
  }
}

void InstanceChannel::Listener::serve(int connection) {
  if (!peer_is_same_user(connection)) return;
  if (!wait_readable(connection, kPeerTimeoutMs)) return;
  std::string buffer(kMaxHandoffBytes + 1, '\0');
  // MSG_TRUNC makes recv report the message's real size, so an oversized one is seen and dropped.
  ssize_t size = ::recv(connection, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
  if (size <= 0 || static_cast<std::size_t>(size) > kMaxHandoffBytes) return;
  auto handoff = decode_handoff(std::string_view(buffer.data(), static_cast<std::size_t>(size)));
  if (!handoff) return;
  if (::send(connection, &kAck, 1, MSG_NOSIGNAL) != 1) return;
  try {
    receiver(std::move(*handoff));
  } catch (...) {
    // A failing receiver must not end the listener; the hand-off is lost, later ones still arrive.
  }
}

}  // namespace platform::services
