// The single-instance election and hand-off between processes of one user.
//
// The running instance holds an exclusive flock on `<dir>/instance.lock` for its whole life (the
// kernel drops it when the process dies, so a crash leaves nothing stale behind) and listens on the
// SOCK_SEQPACKET socket `<dir>/instance.sock`. A later start that finds the lock taken connects,
// sends one Handoff and waits for a one-byte acknowledgement; without it (the running instance was
// just ending) it runs the election again. Both sides check the peer's user id.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/error.h"
#include "single_instance_handoff.h"

namespace platform::services {

class InstanceChannel {
 public:
  // Called on the channel's listener thread, once per accepted hand-off.
  using Receiver = std::function<void(Handoff)>;

  // Either this process wins and gets the channel (listening already), or `mine` has been delivered
  // to the running instance and the result holds nullptr. An error when neither happens within
  // `patience`, or when the folder or a peer cannot be trusted.
  static Result<std::unique_ptr<InstanceChannel>> elect(const std::filesystem::path& dir, const Handoff& mine,
                                                        Receiver receiver,
                                                        std::chrono::milliseconds patience = std::chrono::seconds(5));

  ~InstanceChannel();
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // Stops listening, removes the socket, then drops the lock, so that the next start wins cleanly.
  // Idempotent and safe from any thread, a receiver included.
  void close();

 private:
  // What the listener thread uses, shared with it so that it stays valid should the channel be
  // destroyed from within a receiver (the thread then ends on its own).
  struct Listener;
  InstanceChannel(int lock_fd, std::shared_ptr<Listener> listener, std::filesystem::path socket_path);
  static void listen_loop(const std::shared_ptr<Listener>& listener);

  int lock_fd_;
  std::shared_ptr<Listener> listener_;
  std::filesystem::path socket_path_;
  std::thread thread_;
  std::once_flag closed_;
};

}  // namespace platform::services
