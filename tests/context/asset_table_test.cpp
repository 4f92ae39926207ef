// The embedded asset table: the start page as the program stores it, a many-key table laid out by the
// same generator (so the generator's hash and the lookup must agree), and damaged stored data.
#include <gtest/gtest.h>

#include <string>

#include "fixture_assets.h"
#include "generated_context.h"
#include "read_file.h"
#include "platform/assets.h"

namespace {

using velvaro_test::read_file;

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(StartPageAssets, OnlyTheExactKeyFindsThePage) {
  const auto table = velvaro::make_asset_table();
  table.setup();
  const auto page = table.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(as_text(*page), read_file(VELVARO_STORED_START_PAGE));
  // Decompressed anew each time: a second request gets the same full page.
  EXPECT_EQ(table.get("/index.html"), page);

  for (const char* key : {"index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "/index.html ", "/",
                          "", "/app", "/favicon.ico"}) {
    EXPECT_FALSE(table.get(key).has_value()) << key;
  }
  EXPECT_FALSE(table.get(std::string_view("/index.html\0", 12)).has_value());
}

TEST(StartPageAssets, ListsOneCompressedEntryAndNoCspHashes) {
  const auto table = velvaro::make_asset_table();
  const auto all = table.iter();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].first, "/index.html");
  EXPECT_LT(all[0].second.size(), read_file(VELVARO_STORED_START_PAGE).size());
  for (const char* key : {"/index.html", "/other", ""}) EXPECT_TRUE(table.csp_hashes(key).empty()) << key;
}

TEST(StartPageAssets, StoredPageHasCrlfLineEndsOnly) {
  const auto page = as_text(*velvaro::make_asset_table().get("/index.html"));
  std::size_t lf = 0, crlf = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i] != '\n') continue;
    ++lf;
    if (i > 0 && page[i - 1] == '\r') ++crlf;
  }
  EXPECT_GT(lf, 0u);
  EXPECT_EQ(lf, crlf);
}

TEST(GeneratedAssetTable, EveryKeyFindsItsOwnEntry) {
  const auto table = velvaro_test::make_fixture_assets();
  EXPECT_EQ(table.iter().size(), static_cast<std::size_t>(VELVARO_FIXTURE_ASSET_COUNT));
  for (int i = 0; i < VELVARO_FIXTURE_ASSET_COUNT; ++i) {
    const std::string key = "/asset/" + std::to_string(i);
    const auto bytes = table.get(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(as_text(*bytes), "content of asset " + std::to_string(i) + "\n") << key;
    EXPECT_FALSE(table.get(key + "x").has_value()) << key;
    EXPECT_FALSE(table.get(key.substr(1)).has_value()) << key;
  }
}

TEST(AssetTable, DamagedStoredBytesGiveNoAsset) {
  const auto stored = velvaro::make_asset_table().iter()[0].second;
  const std::vector<std::uint8_t> truncated(stored.begin(), stored.end() - 1);
  const std::vector<std::uint8_t> trailing = [&] {
    std::vector<std::uint8_t> bytes(stored.begin(), stored.end());
    bytes.push_back(0);
    return bytes;
  }();
  const std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff, 0x00, 0x11};
  const std::vector<std::uint8_t> empty;

  for (const auto* bytes : {&truncated, &trailing, &garbage, &empty}) {
    const platform::AssetEntry entries[] = {{"/index.html", *bytes}};
    const std::pair<std::uint32_t, std::uint32_t> displacements[] = {{0, 0}};
    const platform::AssetTable table(platform::PerfectHashMap<platform::AssetEntry>{0, displacements, entries}, {},
                                     {});
    EXPECT_FALSE(table.get("/index.html").has_value()) << bytes->size();
  }
}

TEST(AssetTable, EmptyTableFindsNothing) {
  const platform::AssetTable table({}, {}, {});
  EXPECT_FALSE(table.get("/index.html").has_value());
  EXPECT_TRUE(table.iter().empty());
  EXPECT_TRUE(table.csp_hashes("/index.html").empty());
}

}  // namespace
