// A URL parser following the WHATWG URL Standard (https://url.spec.whatwg.org/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An origin as the URL Standard defines it: a tuple (scheme, host, port) or an opaque origin.
struct Origin {
  bool opaque = true;
  std::string scheme;               // without ':'
  std::string host;                 // serialized host
  std::optional<std::uint16_t> port;  // absent when the default port of the scheme

  // The ASCII serialization: "scheme://host[:port]", or "null" for an opaque origin.
  std::string serialize() const;
  bool operator==(const Origin&) const = default;
};

class Url {
 public:
  // Parses `input` against an optional base URL. Returns nullopt on failure. Never throws for any
  // byte string and runs in time linear in the input's length.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  static std::optional<Url> parse(std::string_view input, std::string_view base);

  const std::string& href() const { return href_; }  // the serialization
  std::string scheme() const;                        // lower-case, without ':'
  std::string username() const;
  std::string password() const;
  std::optional<std::string> host() const;           // serialized host; nullopt when the URL has none
  std::optional<std::uint16_t> port() const;         // nullopt when absent or the scheme's default
  std::string path() const;                          // serialized path ("/a/b", or the opaque path)
  bool has_opaque_path() const;
  std::vector<std::string> path_segments() const;    // empty for an opaque path
  std::optional<std::string> query() const;          // without '?'
  std::optional<std::string> fragment() const;       // without '#'
  bool is_special() const;
  Origin origin() const;

  // Standard setters are not needed by the program; the URL is immutable once parsed.

 private:
  friend struct UrlParser;
  void serialize();

  std::string href_;
  std::string scheme_, username_, password_;
  std::optional<std::string> host_;    // serialized host
  std::optional<std::uint16_t> port_;  // never the scheme's default
  std::string path_;                   // "/seg/seg" or the opaque path
  bool opaque_path_ = false;
  std::optional<std::string> query_, fragment_;
};

}  // namespace platform
