// The responder: answers a page's promise exactly once.
#include <atomic>

#include "platform/command.h"

namespace platform {

struct Responder::State {
  Sink sink;
  std::atomic<bool> answered{false};

  void answer(bool ok, Json value) {
    if (answered.exchange(true) || !sink) return;
    sink(ok, std::move(value));
  }
  ~State() {
    // A call that nobody answered must not leave the page's promise pending for ever.
    try {
      answer(false, "the command handler dropped the call");
    } catch (...) {
    }
  }
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
}
void Responder::resolve(Json value) const {
  state_->answer(true, std::move(value));
}
void Responder::reject(Json value) const {
  state_->answer(false, std::move(value));
}
bool Responder::answered() const {
  return state_->answered;
}

}  // namespace platform
