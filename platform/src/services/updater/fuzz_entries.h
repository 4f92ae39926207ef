// Entry points for fuzzing the parsers of outside input: each takes arbitrary bytes, runs every
// parsing path on them and must neither crash nor throw.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::updater {

// The feed parser and the platform choice.
void fuzz_release_feed(const std::uint8_t* data, std::size_t size);
// The minisign parsers: signature and public key, as text and as the base64 that settings and
// feeds carry, and a verification when both decode.
void fuzz_minisign(const std::uint8_t* data, std::size_t size);
// The package readers: gzip, tar and the choice of the executable (Linux) or installer (Windows).
void fuzz_update_package(const std::uint8_t* data, std::size_t size);

}  // namespace platform::updater
