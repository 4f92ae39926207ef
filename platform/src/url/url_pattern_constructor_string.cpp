#include "url_pattern_constructor_string.h"

#include <vector>

#include "url_pattern_canonicalize.h"
#include "url_pattern_component.h"
#include "url_pattern_tokenizer.h"

namespace platform::url_detail {

namespace {

enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

struct ConstructorStringParser {
  std::string_view input;
  std::vector<Token> tokens;
  UrlPatternInit result;
  std::size_t component_start = 0, token_index = 0, token_increment = 1;
  int group_depth = 0, ipv6_bracket_depth = 0;
  bool protocol_matches_special = false;
  State state = State::init;

  const Token& safe_token(std::size_t i) const { return i < tokens.size() ? tokens[i] : tokens.back(); }
  bool is_non_special_pattern_char(std::size_t i, std::string_view value) const {
    const Token& t = safe_token(i);
    if (t.value != value) return false;
    return t.type == TokenType::character || t.type == TokenType::escaped_char || t.type == TokenType::invalid_char;
  }
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index, "?")) return true;
    if (tokens[token_index].value != "?") return false;
    if (token_index == 0) return true;
    const TokenType previous = safe_token(token_index - 1).type;
    return !(previous == TokenType::name || previous == TokenType::regexp || previous == TokenType::close ||
             previous == TokenType::asterisk);
  }
  bool is(std::string_view value) const { return is_non_special_pattern_char(token_index, value); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index + 1, "/") && is_non_special_pattern_char(token_index + 2, "/");
  }
  std::string make_component_string() const {
    const std::size_t start = safe_token(component_start).index;
    const std::size_t end = tokens[token_index].index;
    return std::string(input.substr(start, end - start));
  }
  std::optional<std::string>* field(State s) {
    switch (s) {
      case State::protocol: return &result.protocol;
      case State::username: return &result.username;
      case State::password: return &result.password;
      case State::hostname: return &result.hostname;
      case State::port: return &result.port;
      case State::pathname: return &result.pathname;
      case State::search: return &result.search;
      case State::hash: return &result.hash;
      default: return nullptr;
    }
  }
  void rewind() {
    token_index = component_start;
    token_increment = 0;
  }
  void rewind_and_set_state(State s) {
    rewind();
    state = s;
  }
  void change_state(State new_state, std::size_t skip) {
    if (auto* f = field(state)) *f = make_component_string();
    if (state != State::init && new_state != State::done) {
      const bool before_host = state == State::protocol || state == State::authority || state == State::username ||
                               state == State::password;
      if (before_host &&
          (new_state == State::port || new_state == State::pathname || new_state == State::search ||
           new_state == State::hash) &&
          !result.hostname) {
        result.hostname = "";
      }
      const bool before_path = before_host || state == State::hostname || state == State::port;
      if (before_path && (new_state == State::search || new_state == State::hash) && !result.pathname) {
        result.pathname = protocol_matches_special ? "/" : "";
      }
      const bool before_search = before_path || state == State::pathname;
      if (before_search && new_state == State::hash && !result.search) result.search = "";
    }
    state = new_state;
    token_index += skip;
    component_start = token_index;
    token_increment = 0;
  }
  Status compute_protocol_matches_special() {
    auto component = Component::compile(make_component_string(), canonicalize_protocol, kDefaultOptions);
    if (!component) return std::unexpected(component.error());
    protocol_matches_special = protocol_matches_special_scheme(*component);
    return {};
  }

  Status run() {
    while (token_index < tokens.size()) {
      token_increment = 1;
      if (tokens[token_index].type == TokenType::end) {
        if (state == State::init) {
          rewind();
          if (is("#")) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          token_index += token_increment;
          continue;
        }
        if (state == State::authority) {
          rewind_and_set_state(State::hostname);
          token_index += token_increment;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      if (tokens[token_index].type == TokenType::open) {
        ++group_depth;
        token_index += token_increment;
        continue;
      }
      if (group_depth > 0) {
        if (tokens[token_index].type == TokenType::close) {
          --group_depth;
        } else {
          token_index += token_increment;
          continue;
        }
      }
      switch (state) {
        case State::init:
          if (is(":")) rewind_and_set_state(State::protocol);
          break;
        case State::protocol:
          if (is(":")) {
            if (auto s = compute_protocol_matches_special(); !s) return s;
            State next = State::pathname;
            std::size_t skip = 1;
            if (next_is_authority_slashes()) {
              next = State::authority;
              skip = 3;
            } else if (protocol_matches_special) {
              next = State::authority;
            }
            change_state(next, skip);
          }
          break;
        case State::authority:
          if (is("@")) {
            rewind_and_set_state(State::username);
          } else if (is("/") || is_search_prefix() || is("#")) {
            rewind_and_set_state(State::hostname);
          }
          break;
        case State::username:
          if (is(":")) {
            change_state(State::password, 1);
          } else if (is("@")) {
            change_state(State::hostname, 1);
          }
          break;
        case State::password:
          if (is("@")) change_state(State::hostname, 1);
          break;
        case State::hostname:
          if (is("[")) {
            ++ipv6_bracket_depth;
          } else if (is("]")) {
            --ipv6_bracket_depth;
          } else if (is(":") && ipv6_bracket_depth == 0) {
            change_state(State::port, 1);
          } else if (is("/")) {
            change_state(State::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is("#")) {
            change_state(State::hash, 1);
          }
          break;
        case State::port:
          if (is("/")) {
            change_state(State::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is("#")) {
            change_state(State::hash, 1);
          }
          break;
        case State::pathname:
          if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is("#")) {
            change_state(State::hash, 1);
          }
          break;
        case State::search:
          if (is("#")) change_state(State::hash, 1);
          break;
        case State::hash:
        case State::done:
          break;
      }
      token_index += token_increment;
    }
    if (result.hostname && !result.port) result.port = "";
    return {};
  }
};

}  // namespace

Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
  auto tokens = tokenize(input, TokenizePolicy::lenient);
  if (!tokens) return std::unexpected(tokens.error());
  ConstructorStringParser parser{input, std::move(*tokens), {}};
  if (auto s = parser.run(); !s) return std::unexpected(s.error());
  return std::move(parser.result);
}

}  // namespace platform::url_detail
