#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz_entries.h"
#include "tar_builder.h"

namespace {

using namespace platform::updater;

// Random byte flips, cuts and insertions around well-formed seeds: the parsers must reject them
// without crashing (run under the sanitizers this is a small fuzz pass).
void mutate_and_run(const std::vector<std::string>& seeds, void (*entry)(const std::uint8_t*, std::size_t)) {
  std::mt19937 random(20261217);
  for (const auto& seed : seeds) {
    entry(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    for (int round = 0; round < 400; ++round) {
      std::string input = seed;
      int edits = 1 + static_cast<int>(random() % 4);
      for (int e = 0; e < edits && !input.empty(); ++e) {
        std::size_t at = random() % input.size();
        switch (random() % 3) {
          case 0: input[at] = static_cast<char>(random()); break;
          case 1: input.erase(at, random() % 16); break;
          default: input.insert(at, 1, static_cast<char>(random())); break;
        }
      }
      entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
  }
}

TEST(FuzzEntries, SurviveMutatedInput) {
  mutate_and_run({R"({"version":"v1.2.3-rc.1+b","notes":"n","pub_date":"2026-12-17T04:58:00Z",
                      "platforms":{"linux-x86_64":{"url":"https://a/p","signature":"c2ln"}}})",
                  R"({"name":"1.0.0","url":"https://a/p","signature":"c2ln"})"},
                 fuzz_release_feed);
  mutate_and_run({"untrusted comment: minisign public key DCC4C06B2EEC4DC\n"
                  "RWTcxO6yBkzMDZJ4qvrjMK0OxZUyQIb1uRZO2VV27RkT9Pg//E9hVfZu\n\n"
                  "untrusted comment: signature from minisign secret key\n"
                  "RUTcxO6yBkzMDRqDG2tAiqTFyB9zOuZpIegF816/mKDnHDWEO80KxR8ptTjC0yqikAtydScCWti6Nsq98p9DFXSYu6do3pD8sQk=\n"
                  "trusted comment: tc\n"
                  "N5ZngHe/61AE0BKzNOGblkLCOepsKjkYETcE4+Uk7D0Dx39ujSdocrbRgGnfXh5D3GuR6w0AeO8hMcTHIrSeAw==\n"},
                 fuzz_minisign);
  std::string elf = std::string("\x7f" "ELF", 4) + std::string(100, 'x');
  mutate_and_run({updater_test::tar_entry("velvaro", elf) + updater_test::tar_end(),
                  updater_test::gzip(updater_test::tar_entry("dir/velvaro", elf) + updater_test::tar_end())},
                 fuzz_update_package);
}

}  // namespace
