// Keys and signatures made at test time with the minisign command-line tool.
#pragma once

#include <filesystem>
#include <string>

namespace updater_test {

struct MinisignKeyFiles {
  std::filesystem::path public_key;
  std::filesystem::path secret_key;
  std::string public_key_base64() const;  // as the updater's `pubkey` setting holds it
};

// A passwordless key pair in `dir`, files named after `name`.
MinisignKeyFiles make_minisign_key(const std::filesystem::path& dir, const std::string& name);
// The .minisig text of `file` (prehashed by default, `legacy` for the raw-data form).
std::string sign_with_minisign(const MinisignKeyFiles& key, const std::filesystem::path& file, bool legacy,
                               const std::string& trusted_comment = "velvaro test");

}  // namespace updater_test
