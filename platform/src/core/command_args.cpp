// Decoding of page-command arguments, with the rejection texts pages see.
#include <limits>

#include "platform/command.h"

namespace platform {
namespace {

std::string invalid_args(std::string_view key, const Invoke& call, const std::string& cause) {
  return "invalid args `" + std::string(key) + "` for command `" + call.command + "`: " + cause;
}

// How the JSON reader names an unexpected value in its type errors.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      return "string " + v.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// The value of `key`, nullptr when absent; an error for a byte payload.
Result<const Json*> lookup(const Invoke& call, std::string_view key) {
  if (std::holds_alternative<Bytes>(call.args))
    return fail(invalid_args(key, call,
                             "command " + call.command + " expected a value for key " + std::string(key) +
                                 " but the IPC call used a bytes payload"));
  const Json& args = std::get<Json>(call.args);
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  if (it == args.end()) return nullptr;
  return &*it;
}

std::string missing(const Invoke& call, std::string_view key) {
  return invalid_args(key, call, "command " + call.command + " missing required key " + std::string(key));
}

}  // namespace

Result<std::string> arg_text(const Invoke& call, std::string_view key) {
  auto v = lookup(call, key);
  if (!v) return std::unexpected(v.error());
  if (!*v) return fail(missing(call, key));
  if (!(*v)->is_string())
    return fail(invalid_args(key, call, "invalid type: " + describe(**v) + ", expected a string"));
  return (*v)->get<std::string>();
}

Result<std::optional<std::string>> arg_optional_text(const Invoke& call, std::string_view key) {
  auto v = lookup(call, key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<std::string>();
  if (!(*v)->is_string())
    return fail(invalid_args(key, call, "invalid type: " + describe(**v) + ", expected a string"));
  return std::optional<std::string>((*v)->get<std::string>());
}

Result<std::int64_t> arg_i64(const Invoke& call, std::string_view key) {
  auto v = lookup(call, key);
  if (!v) return std::unexpected(v.error());
  if (!*v) return fail(missing(call, key));
  const Json& j = **v;
  if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
    return fail(invalid_args(key, call, "invalid value: integer `" + j.dump() + "`, expected i64"));
  }
  return fail(invalid_args(key, call, "invalid type: " + describe(j) + ", expected i64"));
}

std::string refusal_text(std::string_view command) {
  return "command " + std::string(command) + " not allowed by the access table";
}

}  // namespace platform
