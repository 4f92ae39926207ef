// The basic URL parser's state machine, with the state overrides that URL-pattern canonicalization needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/url.h"

namespace platform {

struct UrlParser {
  enum class State {
    none,
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    hostname,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
  };

  // Runs the parser over `input` into `url`; false on failure. With an override, `url` is an existing
  // record that is modified in place, as the standard's setters do.
  static bool run(std::string_view input, const Url* base, Url& url, State state_override = State::none);

  // Direct access to the record for URL-pattern canonicalization, which works on throwaway URLs.
  static Url empty_url() { return Url(); }
  static void set_scheme(Url& url, std::string scheme) { url.scheme_ = std::move(scheme); }
  static void set_opaque_path(Url& url) {
    url.opaque_path_ = true;
    url.path_.clear();
  }
  static void set_empty_query(Url& url) { url.query_ = std::string(); }
  static void set_empty_fragment(Url& url) { url.fragment_ = std::string(); }
  static const std::string& raw_path(const Url& url) { return url.path_; }
};

bool is_special_scheme(std::string_view scheme);
// The default port of a special scheme, or -1.
int default_port(std::string_view scheme);

}  // namespace platform
