// Errors as values. Every framework operation that can fail returns Result<T> (std::expected);
// callers drop what they are allowed to drop explicitly.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace platform {

struct Error {
  std::string message;  // human-readable description, printed as-is after fatal messages
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected<Error>(Error{std::move(message)}); }

}  // namespace platform
