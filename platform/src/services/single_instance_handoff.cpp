#include "single_instance_handoff.h"

#include <cstdint>

namespace platform::services {
namespace {

// "VXH1": tells a stray writer on the socket apart from a later start of this program.
constexpr std::string_view kMagic = "VXH1";

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool take_u32(std::string_view& in, std::uint32_t& value) {
  if (in.size() < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

bool take_text(std::string_view& in, std::string& text) {
  std::uint32_t size = 0;
  if (!take_u32(in, size) || size > in.size()) return false;
  text.assign(in.substr(0, size));
  in.remove_prefix(size);
  return true;
}

}  // namespace

std::optional<std::string> encode_handoff(const Handoff& handoff) {
  std::size_t total = kMagic.size() + 4 + 4 + handoff.cwd.size();
  for (const auto& arg : handoff.args) total += 4 + arg.size();
  if (total > kMaxHandoffBytes) return std::nullopt;
  std::string out(kMagic);
  out.reserve(total);
  put_u32(out, static_cast<std::uint32_t>(handoff.args.size()));
  for (const auto& arg : handoff.args) {
    put_u32(out, static_cast<std::uint32_t>(arg.size()));
    out += arg;
  }
  put_u32(out, static_cast<std::uint32_t>(handoff.cwd.size()));
  out += handoff.cwd;
  return out;
}

std::optional<Handoff> decode_handoff(std::string_view in) {
  if (in.size() > kMaxHandoffBytes || !in.starts_with(kMagic)) return std::nullopt;
  in.remove_prefix(kMagic.size());
  std::uint32_t count = 0;
  // Each argument needs at least its 4-byte length: a larger count cannot be honest.
  if (!take_u32(in, count) || count > in.size() / 4) return std::nullopt;
  Handoff handoff;
  handoff.args.resize(count);
  for (auto& arg : handoff.args)
    if (!take_text(in, arg)) return std::nullopt;
  if (!take_text(in, handoff.cwd) || !in.empty()) return std::nullopt;
  return handoff;
}

}  // namespace platform::services
