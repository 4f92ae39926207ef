// config.json and the two texts settled from it once per process: the server URL and its origin.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/error.h"

namespace velvaro {

// The record of config.json: an object with the optional key "serverUrl", or an array of at most
// one element read by position.
struct ShellConfig {
  std::optional<std::string> server_url;
};

// Strict decoding: a byte-order mark, a repeated "serverUrl", a value of another type or anything
// after the JSON value make the text unusable.
platform::Result<ShellConfig> decode_shell_config(std::string_view text);

// The configured serverUrl of `dir`/config.json; none whenever the file is missing or unusable.
std::optional<std::string> read_server_url(const std::filesystem::path& dir);
// The same from the application's per-user configuration folder.
std::optional<std::string> read_server_url(const platform::App& app);

// Trimmed (Unicode White_Space), trailing "/" removed, taken only with an http(s) scheme written in
// lower case; DEFAULT_SERVER_URL otherwise.
std::string settle_server_url(const std::optional<std::string>& configured);

// The ASCII serialization of the URL's origin; DEFAULT_SERVER_URL's text when it does not parse.
std::string server_origin(std::string_view server_url);

}  // namespace velvaro
