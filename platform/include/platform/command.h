// Page commands: a call from a page, its responder and the decoding of its arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/access.h"
#include "platform/error.h"
#include "platform/json.h"

namespace platform {

class App;

// Answers a page's promise exactly once; later answers are ignored. A responder destroyed without an
// answer rejects with "the command handler dropped the call". Copies share the one answer; a handler
// may keep a copy and answer later, from any thread (the runtime carries the answer to the page).
class Responder {
 public:
  using Sink = std::function<void(bool ok, Json value)>;
  explicit Responder(Sink sink);
  void resolve(Json value) const;
  void reject(Json value) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Caller {
  std::string window_label;
  std::string webview_label;
  CallerOrigin origin;
};

using Bytes = std::vector<std::uint8_t>;

struct Invoke {
  std::string command;               // "plugin:window|minimize" or the program's bare name
  std::variant<Json, Bytes> args;    // a JSON value (normally an object) or a raw byte payload
  Caller caller;
  Responder responder;
};

// The program's dispatcher: returns true when it handled (and answered) the call, false to leave it
// unanswered; an unhandled call is rejected with "Command {name} not found".
using CommandDispatcher = std::function<bool(const App&, Invoke&)>;

// Argument decoding. Errors carry the complete rejection text:
//   "invalid args `{key}` for command `{command}`: {cause}" with cause
//   "command {command} missing required key {key}", the JSON reader's type error, or
//   "command {command} expected a value for key {key} but the IPC call used a bytes payload".
// Arguments that are not a JSON object count as an object without keys.
Result<std::string> arg_text(const Invoke& call, std::string_view key);
Result<std::optional<std::string>> arg_optional_text(const Invoke& call, std::string_view key);
Result<std::int64_t> arg_i64(const Invoke& call, std::string_view key);  // 3.0 and > INT64_MAX rejected

// The refusal text of the access check for `command`: "command {command} not allowed by the access
// table".
std::string refusal_text(std::string_view command);

}  // namespace platform
