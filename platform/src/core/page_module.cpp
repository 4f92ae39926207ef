#include "page_module.h"

namespace platform::detail {

const Json& args_of(const Invoke& call) {
  static const Json kEmpty = Json::object();
  if (const auto* j = std::get_if<Json>(&call.args); j && j->is_object()) return *j;
  return kEmpty;
}

std::optional<std::string> text_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::uint64_t> as_id(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (!value.is_number_unsigned() && value.get<std::int64_t>() < 0) return std::nullopt;
  return value.get<std::uint64_t>();
}

std::optional<std::uint64_t> id_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end()) return std::nullopt;
  return as_id(*it);
}

std::optional<bool> bool_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<double> number_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::string command_name(std::string_view module, std::string_view operation) {
  return "plugin:" + std::string(module) + "|" + std::string(operation);
}

std::string unsupported(std::string_view module, std::string_view operation) {
  return command_name(module, operation) + " is not supported by this desktop framework";
}

void answer(Invoke& call, const Status& status) {
  if (status)
    call.responder.resolve(nullptr);
  else
    call.responder.reject(status.error().message);
}

std::uint64_t add_page_resource(AppShared& shared, PageResource resource) {
  auto rid = shared.next_resource_id++;
  shared.page_resources.emplace(rid, std::move(resource));
  return rid;
}

void run_operation(std::span<const Operation> table, const std::shared_ptr<AppShared>& shared,
                   std::string_view module, std::string_view operation, Invoke& call) {
  for (const auto& row : table) {
    if (row.name != operation) continue;
    if (!row.run)
      return call.responder.reject(command_name(module, operation) + " " + std::string(row.refusal));
    ModuleCall mc{shared, call, args_of(call), module, operation};
    return row.run(mc);
  }
  call.responder.reject(unsupported(module, operation));
}

}  // namespace platform::detail
