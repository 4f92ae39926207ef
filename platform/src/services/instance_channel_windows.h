// The single-instance election and hand-off between processes of one user, on Windows.
//
// The running instance holds a named mutex in the session's namespace, named after the identifier
// and the user's SID; it disappears with the process, so a crash leaves nothing stale behind. The
// instance listens on a message pipe whose security descriptor lets only that user open it. A later
// start that finds the mutex taken opens the pipe, sends one Handoff and waits for a one-byte
// acknowledgement; without it (the running instance was just ending) it runs the election again.
// The server checks the client's token user, the client the server process's user.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/error.h"
#include "single_instance_handoff.h"

namespace platform::services {

struct InstanceEndpoint {
  std::wstring mutex_name;
  std::wstring pipe_name;
  std::wstring owner_sid;  // the only user the pipe and the mutex admit
  std::wstring peer_sid;   // the user either side expects at the other end (the owner, outside tests)
};

// The endpoint of `identifier` for the current user in the current session.
Result<InstanceEndpoint> instance_endpoint(std::string_view identifier);

class InstanceChannel {
 public:
  // Called on the channel's listener thread, once per accepted hand-off.
  using Receiver = std::function<void(Handoff)>;

  // Either this process wins and gets the channel (listening already), or `mine` has been delivered
  // to the running instance and the result holds nullptr. An error when neither happens within
  // `patience`, or when a peer cannot be trusted.
  static Result<std::unique_ptr<InstanceChannel>> elect(
      const InstanceEndpoint& endpoint, const Handoff& mine, Receiver receiver,
      std::chrono::milliseconds patience = std::chrono::seconds(5));

  ~InstanceChannel();
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // Stops listening and closes the pipe, then the mutex, so that the next start wins cleanly.
  // Idempotent and safe from any thread, a receiver included.
  void close();

 private:
  struct Listener;
  explicit InstanceChannel(std::shared_ptr<Listener> listener);
  static void listen_loop(const std::shared_ptr<Listener>& listener);

  std::shared_ptr<Listener> listener_;
  std::thread thread_;
  std::once_flag closed_;
};

}  // namespace platform::services
