// Prints how long verifying (prehashed and legacy) and unpacking an update package take, by size.
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "minisign.h"
#include "update_package.h"

namespace {

using namespace platform::updater;
using Clock = std::chrono::steady_clock;

std::pair<MinisignPublicKey, MinisignSignature> sign(std::span<const std::uint8_t> data, bool prehashed) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  MinisignPublicKey key;
  std::memcpy(key.key.data(), pk, 32);
  MinisignSignature sig;
  sig.prehashed = prehashed;
  sig.trusted_comment = "bench";
  std::array<std::uint8_t, 64> digest{};
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    crypto_sign_detached(sig.signature.data(), nullptr, digest.data(), digest.size(), sk);
  } else {
    crypto_sign_detached(sig.signature.data(), nullptr, data.data(), data.size(), sk);
  }
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  crypto_sign_detached(sig.global_signature.data(), nullptr, global.data(), global.size(), sk);
  return {key, sig};
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  if (sodium_init() < 0) return 1;
  std::mt19937 random(7);
  std::printf("%10s %16s %16s %16s\n", "MiB", "prehashed ms", "legacy ms", "unpack ms");
  for (std::size_t mib : {1, 16, 64}) {
    std::string data(mib << 20, '\0');
    for (auto& c : data) c = static_cast<char>(random());
    std::memcpy(data.data(), "\x7f" "ELF", 4);
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    double times[2] = {};
    for (int i = 0; i < 2; ++i) {
      auto [key, sig] = sign(bytes, i == 0);
      auto start = Clock::now();
      if (!verify_minisign(key, sig, bytes)) return 1;
      times[i] = millis(Clock::now() - start);
    }
    auto start = Clock::now();
    if (!extract_executable(data, "velvaro")) return 1;
    double extract = millis(Clock::now() - start);
    std::printf("%10zu %16.1f %16.1f %16.1f\n", mib, times[0], times[1], extract);
  }
  return 0;
}
