#include <gtest/gtest.h>

#include <span>

#include "minisign.h"
#include "minisign_tool.h"
#include "test_files.h"

namespace {

using namespace platform::updater;
using updater_test::base64;

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new updater_test::TempDir;
    key_ = updater_test::make_minisign_key(dir_->path(), "main");
    other_ = updater_test::make_minisign_key(dir_->path(), "other");
    updater_test::write_file(dir_->path() / "data", kData);
  }
  static void TearDownTestSuite() { delete dir_; }

  static MinisignPublicKey public_key(const updater_test::MinisignKeyFiles& files) {
    auto key = decode_minisign_public_key(files.public_key_base64());
    EXPECT_TRUE(key) << key.error().message;
    return *key;
  }
  static std::string signature_text(bool legacy) {
    return updater_test::sign_with_minisign(key_, dir_->path() / "data", legacy);
  }

  static constexpr const char* kData = "the new executable\n";
  static inline updater_test::TempDir* dir_ = nullptr;
  static inline updater_test::MinisignKeyFiles key_, other_;
};

TEST_F(MinisignTest, VerifiesPrehashedAndLegacySignaturesAndRejectsChanges) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    auto sig = decode_minisign_signature(base64(signature_text(legacy)));
    ASSERT_TRUE(sig) << sig.error().message;
    EXPECT_EQ(sig->prehashed, !legacy);
    EXPECT_EQ(sig->trusted_comment, "velvaro test");

    EXPECT_TRUE(verify_minisign(public_key(key_), *sig, bytes(kData)));

    auto changed = verify_minisign(public_key(key_), *sig, bytes("the new executable!\n"));
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().message, kVerificationFailed);

    auto forged = *sig;
    forged.trusted_comment = "something else";
    auto forged_result = verify_minisign(public_key(key_), forged, bytes(kData));
    ASSERT_FALSE(forged_result);
    EXPECT_EQ(forged_result.error().message, kVerificationFailed);

    auto other = verify_minisign(public_key(other_), *sig, bytes(kData));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message, kWrongKey);
  }
}

TEST_F(MinisignTest, SameKeyIdButDifferentKeyFailsVerification) {
  auto key = public_key(key_);
  key.key = public_key(other_).key;
  auto sig = decode_minisign_signature(base64(signature_text(false)));
  ASSERT_TRUE(sig);
  auto result = verify_minisign(key, *sig, bytes(kData));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, kVerificationFailed);
}

TEST_F(MinisignTest, UndecodableSignaturesAreRejected) {
  std::string good = signature_text(false);
  auto lines_of = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      auto end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  };
  auto lines = lines_of(good);
  ASSERT_EQ(lines.size(), 4u);
  auto join = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += p + "\n";
    return out;
  };
  std::string raw_sig = *decode_base64(lines[1]);
  std::string unknown_algorithm = raw_sig;
  unknown_algorithm[1] = 'X';

  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"three lines", join({lines[0], lines[1], lines[2]})},
      {"no untrusted comment", join({"comment", lines[1], lines[2], lines[3]})},
      {"no trusted comment prefix", join({lines[0], lines[1], "comment: x", lines[3]})},
      {"signature not base64", join({lines[0], "!!!!", lines[2], lines[3]})},
      {"signature too short", join({lines[0], base64(raw_sig.substr(0, 73)), lines[2], lines[3]})},
      {"unknown algorithm", join({lines[0], base64(unknown_algorithm), lines[2], lines[3]})},
      {"global signature too short", join({lines[0], lines[1], lines[2], base64(std::string(63, 'x'))})},
      {"trailing text", good + "more\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sig = parse_minisign_signature(c.text);
    ASSERT_FALSE(sig);
    EXPECT_EQ(sig.error().message, kInvalidEncoding);
  }
  // The feed carries the file as base64: text that is not base64 at all.
  auto outer = decode_minisign_signature("not base64 at all");
  ASSERT_FALSE(outer);
  EXPECT_EQ(outer.error().message, kInvalidEncoding);
}

TEST_F(MinisignTest, PublicKeysDecodeFromFileTextOrKeyLineOnly) {
  std::string file = updater_test::read_file(key_.public_key);
  std::string key_line = file.substr(file.find('\n') + 1);
  key_line = key_line.substr(0, key_line.find('\n'));
  auto from_file = parse_minisign_public_key(file);
  auto from_line = parse_minisign_public_key(key_line);
  ASSERT_TRUE(from_file);
  ASSERT_TRUE(from_line);
  EXPECT_EQ(from_file->key, from_line->key);
  EXPECT_EQ(from_file->key_id, from_line->key_id);

  std::string raw = *decode_base64(key_line);
  std::string wrong_algorithm = raw;
  wrong_algorithm[1] = 'D';
  for (const std::string& bad : {std::string(), std::string("untrusted comment: x\n"), base64(raw.substr(0, 41)),
                                 base64(wrong_algorithm), file + "extra line\n", std::string("RWT***")}) {
    SCOPED_TRACE(bad);
    auto key = parse_minisign_public_key(bad);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().message, kInvalidEncoding);
  }
}

}  // namespace
