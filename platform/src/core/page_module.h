// What the framework's page modules share: reading a call's arguments, answering it, and the table
// of a module's operations. Private to the core.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app_shared.h"
#include "platform/command.h"

namespace platform::detail {

// Arguments that are not a JSON object count as an object without keys.
const Json& args_of(const Invoke& call);
std::optional<std::string> text_arg(const Json& args, const char* key);
std::optional<std::uint64_t> id_arg(const Json& args, const char* key);
// A non-negative whole number.
std::optional<std::uint64_t> as_id(const Json& value);
std::optional<bool> bool_arg(const Json& args, const char* key);
std::optional<double> number_arg(const Json& args, const char* key);

// "plugin:<module>|<operation>".
std::string command_name(std::string_view module, std::string_view operation);
std::string unsupported(std::string_view module, std::string_view operation);

void answer(Invoke& call, const Status& status);
template <class T>
void answer(Invoke& call, const Result<T>& result) {
  if (result)
    call.responder.resolve(Json(*result));
  else
    call.responder.reject(result.error().message);
}

// One call of a module's operation.
struct ModuleCall {
  const std::shared_ptr<AppShared>& shared;
  Invoke& call;
  const Json& args;
  std::string_view module;
  std::string_view operation;

  void resolve(Json value) const { call.responder.resolve(std::move(value)); }
  void reject(const std::string& text) const { call.responder.reject(text); }
  // A rejection that names the operation: "plugin:<module>|<operation> <text>".
  void reject_op(const std::string& text) const {
    call.responder.reject(command_name(module, operation) + " " + text);
  }
  RuntimeBackend& backend() const { return *shared->backend; }
};

// One row of a module's table: an operation and what runs it, or, for an operation that has no
// meaning here, the reason it is refused (the page gets "plugin:<module>|<op> <refusal>").
struct Operation {
  std::string_view name;
  void (*run)(const ModuleCall&);
  std::string_view refusal = {};
};

// The resource a page holds by `rid`, or null.
template <class T>
T* page_resource(AppShared& shared, std::uint64_t rid) {
  auto it = shared.page_resources.find(rid);
  return it == shared.page_resources.end() ? nullptr : std::get_if<T>(&it->second);
}
std::uint64_t add_page_resource(AppShared& shared, PageResource resource);

// An image as a page gives it: the rid of an image it holds, an image file's bytes (a list of
// numbers, PNG or ICO), {rgba, width, height}, or a file's path (local pages only).
Result<Image> image_from_arg(const ModuleCall& c, const Json& value);

// Runs `operation` from `table`; an operation the table lacks is rejected with a text naming it.
void run_operation(std::span<const Operation> table, const std::shared_ptr<AppShared>& shared,
                   std::string_view module, std::string_view operation, Invoke& call);

// The modules with a table of their own.
void handle_window_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call);
void handle_menu_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call);
void handle_tray_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call);
void handle_webview_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call);
void handle_image_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call);
void handle_path_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call);
void handle_app_module(const std::shared_ptr<AppShared>& shared, std::string_view op, Invoke& call);

}  // namespace platform::detail
