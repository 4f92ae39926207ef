#include "minisign_tool.h"

#include <stdexcept>

#include "test_files.h"

namespace updater_test {

std::string MinisignKeyFiles::public_key_base64() const { return base64(read_file(public_key)); }

MinisignKeyFiles make_minisign_key(const std::filesystem::path& dir, const std::string& name) {
  MinisignKeyFiles key{dir / (name + ".pub"), dir / (name + ".key")};
  if (!run_quietly("minisign -G -W -f -p " + shell_quote(key.public_key) + " -s " + shell_quote(key.secret_key))) {
    throw std::runtime_error("minisign -G failed");
  }
  return key;
}

std::string sign_with_minisign(const MinisignKeyFiles& key, const std::filesystem::path& file, bool legacy,
                               const std::string& trusted_comment) {
  auto sig = file.string() + (legacy ? ".legacy.minisig" : ".minisig");
  if (!run_quietly(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + shell_quote(key.secret_key) +
                   " -m " + shell_quote(file) + " -x " + shell_quote(sig) + " -t " + shell_quote(trusted_comment))) {
    throw std::runtime_error("minisign -S failed");
  }
  return read_file(sig);
}

}  // namespace updater_test
