/*
 * Tests how an asset provider finds, lists and decompresses the files of an embedded table. A
 * lookup hashes the key to an entry, compares the stored key and decodes the Brotli stream, and
 * gives nothing if either step fails. The generated tables show this on real files; hand-made
 * tables of one entry bring in broken or large streams that the generator would not produce. The
 * last tests cover the content security hashes and the sequence type that hands out borrowed
 * items.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "src/context/application_context.h"
#include "src/context/embedded_asset_table.h"
#include "tests/context/asset_tables.h"

namespace orvelane {
namespace {

namespace fs = std::filesystem;

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The size goes in as the room available and comes back as the bytes written, hence the final
// resize. Brotli's bound for the output holds from quality 2 upwards, so keep lower qualities out
// of here.
std::vector<std::uint8_t> compress(std::string_view input, int quality) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()));
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, input.size(),
                                    reinterpret_cast<const std::uint8_t*>(input.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A table of one entry under the one pair (0, 0), where every key reaches the
// entry and only the key compare decides.
struct OneEntryTable {
  std::vector<std::uint8_t> stored;
  std::pair<std::uint32_t, std::uint32_t> pair{0, 0};
  AssetTableEntry entry;
  EmbeddedAssetTable table;

  OneEntryTable(std::string_view key, std::vector<std::uint8_t> bytes) : stored(std::move(bytes)) {
    // The entry views the member, since the parameter has been moved from. The table's spans point
    // at pair and entry in this same object, so a copy would still refer to the object it came
    // from.
    entry = AssetTableEntry{key, stored};
    // With one pair and one entry there is only index 0 to reach, so 0x1234 has no effect on the
    // result.
    table.assets = {std::span(&pair, 1), std::span(&entry, 1), 0x1234};
  }
};

std::vector<std::uint8_t> start_page_stream() {
  // The provider is destroyed at the end of this statement. The entries stay usable because they
  // view the static table, and the return copies the bytes out.
  BorrowedSequence<AssetTableEntry> entries = make_asset_provider(test_start_page_assets)->list_entries();
  std::span<const std::uint8_t> stored = entries.next()->value;
  return {stored.begin(), stored.end()};
}

TEST(StartPageTable, LookupOfIndexHtmlGivesTheWholePage) {
  auto provider = make_asset_provider(test_start_page_assets);
  std::optional<std::vector<std::uint8_t>> page = provider->lookup("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(text(*page), kTestStartPage);
  // The address has 29 bytes, so the page has 190. The apostrophe and the ellipsis count three
  // bytes each.
  EXPECT_EQ(page->size(), 161 + std::string_view("https://scolaire.test/tarvin/").size());
  // Every call decodes afresh into a buffer of its own.
  std::optional<std::vector<std::uint8_t>> again = provider->lookup("/index.html");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *page);
  EXPECT_NE(again->data(), page->data());
}

TEST(StartPageTable, KeysCompareExactly) {
  auto provider = make_asset_provider(test_start_page_assets);
  using namespace std::string_view_literals;
  // The sv literals carry their length, so the last key really ends in a zero byte; as a plain C
  // string it would equal the stored key and be found.
  for (std::string_view key : {"index.html"sv, "/INDEX.HTML"sv, "/index.htm"sv, "/"sv, ""sv, "/index.html/"sv,
                               "//index.html"sv, "/index.html "sv, "/index.html\0"sv}) {
    EXPECT_FALSE(provider->lookup(key)) << key;
  }
}

TEST(StartPageTable, ListsItsOneEntryAsStored) {
  auto provider = make_asset_provider(test_start_page_assets);
  BorrowedSequence<AssetTableEntry> entries = provider->list_entries();
  EXPECT_EQ(entries.remaining(), 1u);
  std::optional<AssetTableEntry> entry = entries.next();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->key, "/index.html");
  // Borrowed from the table, still compressed.
  EXPECT_EQ(entry->value.data(), test_start_page_assets.assets.entries[0].value.data());
  EXPECT_LT(entry->value.size(), kTestStartPage.size());
  EXPECT_NE(std::string_view(reinterpret_cast<const char*>(entry->value.data()), 15), "<!doctype html>");
  EXPECT_EQ(entries.remaining(), 0u);
  EXPECT_FALSE(entries.next());
}

TEST(StartPageTable, HasNoContentSecurityHashes) {
  auto provider = make_asset_provider(test_start_page_assets);
  for (std::string_view key : {"/index.html", "/", "/other.html"}) {
    BorrowedSequence<std::string_view> hashes = provider->page_csp_hashes(key);
    EXPECT_EQ(hashes.remaining(), 0u);
    EXPECT_FALSE(hashes.next());
  }
}

TEST(StartPageTable, PrepareChangesNothing) {
  auto provider = make_asset_provider(test_start_page_assets);
  provider->prepare();
  ASSERT_TRUE(provider->lookup("/index.html"));
  EXPECT_EQ(text(*provider->lookup("/index.html")), kTestStartPage);
}

// The generator on a folder of several files, in sub-folders too.
TEST(GeneratedTable, FindsEveryFileOfTheFolderWithItsExactBytes) {
  const fs::path folder = ORVELANE_ASSET_FIXTURES;
  auto provider = make_asset_provider(test_fixture_assets);
  std::set<std::string> keys;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    // Keys start with a slash and use forward slashes on every platform, so sub/page.html in the
    // folder becomes /sub/page.html.
    std::string key = (fs::path("/") / fs::relative(item.path(), folder)).generic_string();
    std::ifstream in(item.path(), std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<std::vector<std::uint8_t>> found = provider->lookup(key);
    ASSERT_TRUE(found) << key;
    EXPECT_EQ(text(*found), expected) << key;
    keys.insert(key);
  }
  // Guards against a nearly empty folder, where the loop above would pass with little or nothing
  // checked.
  EXPECT_GE(keys.size(), 8u);
  EXPECT_TRUE(keys.contains("/notes/caf\u00e9.txt"));

  // list_entries holds the same keys, each once.
  BorrowedSequence<AssetTableEntry> entries = provider->list_entries();
  // The count is compared as well as the set, because a set would hide a key that is listed twice.
  EXPECT_EQ(entries.remaining(), keys.size());
  std::set<std::string> listed;
  while (auto entry = entries.next()) listed.insert(std::string(entry->key));
  EXPECT_EQ(listed, keys);
  // More keys than one displacement pair serves.
  EXPECT_GT(test_fixture_assets.assets.displacements.size(), 1u);
}

TEST(GeneratedTable, EveryOtherKeyIsAbsent) {
  auto provider = make_asset_provider(test_fixture_assets);
  for (std::string_view key : {"", "/", "/sub", "/sub/", "/sub/page", "sub/page.html", "/Sub/page.html",
                               "/notes/cafe.txt", "/style.css ", "/index.html/", "/empty.tx"}) {
    EXPECT_FALSE(provider->lookup(key)) << key;
  }
  // A perfect hash sends unknown keys to some entry too. These 20000 keys fail only because the
  // stored key is compared after hashing.
  for (int i = 0; i < 20000; ++i) {
    std::string key = "/k" + std::to_string(i);
    ASSERT_FALSE(provider->lookup(key)) << key;
  }
}

TEST(GeneratedTable, AnEmptyFolderGivesATableWithoutEntries) {
  auto provider = make_asset_provider(test_empty_assets);
  EXPECT_TRUE(test_empty_assets.assets.displacements.empty());
  EXPECT_FALSE(provider->lookup("/index.html"));
  EXPECT_FALSE(provider->lookup("/"));
  EXPECT_EQ(provider->list_entries().remaining(), 0u);
}

TEST(Lookup, StreamsThatDoNotDecodeGiveNothing) {
  std::vector<std::uint8_t> page = start_page_stream();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stored;
  };
  const std::vector<Case> cases = {
      {"no bytes", {}},
      {"one byte short", {page.begin(), page.end() - 1}},
      {"half of it", {page.begin(), page.begin() + static_cast<std::ptrdiff_t>(page.size() / 2)}},
      // Window bits 16, last meta-block, metadata with its reserved bit set.
      {"a malformed header", {0x3a}},
      {"bytes after the end of the stream", [&] {
         // The page decodes in full here and one byte is left over; that alone must make the
         // lookup fail.
         std::vector<std::uint8_t> longer = page;
         longer.push_back(0);
         return longer;
       }()},
  };
  for (const Case& c : cases) {
    OneEntryTable table("/index.html", c.stored);
    EXPECT_FALSE(make_asset_provider(table.table)->lookup("/index.html")) << c.what;
  }
}

TEST(Lookup, DecodesThroughManyBufferFulls) {
  // Text that compresses well (output far beyond one buffer) and random bytes
  // that do not (input beyond one buffer), and the empty stream.
  std::string repetitive;
  // Each line has 8 or 9 bytes, which makes about 178,000 bytes in all.
  for (int i = 0; i < 20000; ++i) repetitive += "ligne " + std::to_string(i % 97) + "\n";
  std::string random(50000, '\0');
  // The fixed seed gives the same bytes on each run, as the standard defines this generator's
  // output.
  std::mt19937 generator(7);
  for (char& c : random) c = static_cast<char>(generator());
  struct Case {
    std::string original;
    std::size_t smallest_stream;
  };
  // The second number is the least stored size that makes the row worth running: at least 12288
  // bytes for the random text. The empty text still has a stream of at least one byte, and must
  // decode to an empty result, not to none.
  for (const Case& c : std::vector<Case>{{repetitive, 1}, {random, 3 * 4096}, {"", 1}}) {
    OneEntryTable table("/big.bin", compress(c.original, 5));
    EXPECT_GE(table.stored.size(), c.smallest_stream);
    std::optional<std::vector<std::uint8_t>> decoded = make_asset_provider(table.table)->lookup("/big.bin");
    ASSERT_TRUE(decoded) << c.original.size();
    EXPECT_EQ(text(*decoded), c.original);
  }
}

TEST(Lookup, WithoutDisplacementPairsNothingIsFound) {
  OneEntryTable table("/index.html", start_page_stream());
  // The entry stays in the table, so only the lack of pairs can explain the miss.
  table.table.assets.displacements = {};
  EXPECT_FALSE(make_asset_provider(table.table)->lookup("/index.html"));
}

TEST(PageCspHashes, GlobalSourcesComeFirstThenThePagesOwn) {
  // Static storage is needed here, as a constexpr entry may only hold the address of a static
  // array and the table keeps views, not copies.
  static constexpr std::string_view kGlobal[] = {"'sha256-global1'", "'sha256-global2'"};
  static constexpr std::string_view kOwn[] = {"'sha256-own'"};
  static constexpr CspHashEntry kEntry{"/index.html", kOwn};
  static constexpr std::pair<std::uint32_t, std::uint32_t> kPair{0, 0};
  EmbeddedAssetTable table;
  table.globalCspHashes = kGlobal;
  table.pageCspHashes = {std::span(&kPair, 1), std::span(&kEntry, 1), 99};
  auto provider = make_asset_provider(table);

  auto collect = [](BorrowedSequence<std::string_view> sequence) {
    std::vector<std::string_view> out;
    while (auto item = sequence.next()) out.push_back(*item);
    return out;
  };
  EXPECT_EQ(collect(provider->page_csp_hashes("/index.html")),
            (std::vector<std::string_view>{"'sha256-global1'", "'sha256-global2'", "'sha256-own'"}));
  // This key reaches the entry as well, but the key compare turns it down. The global sources are
  // given all the same.
  EXPECT_EQ(collect(provider->page_csp_hashes("/other.html")),
            (std::vector<std::string_view>{"'sha256-global1'", "'sha256-global2'"}));
}

TEST(BorrowedSequence, KnowsWhatRemainsAndSkipsAcrossBothLists) {
  static constexpr int kFirst[] = {1, 2, 3};
  static constexpr int kSecond[] = {4, 5};
  struct Case {
    std::size_t skip;
    std::optional<int> next;
    std::size_t remaining_after;
  };
  // Skipping 4 uses up the first list and one item of the second, so 5 comes next and nothing
  // remains. Skipping 99 stops at the end and does not wrap the count.
  for (const Case& c : std::vector<Case>{{0, 1, 4}, {2, 3, 2}, {3, 4, 1}, {4, 5, 0}, {5, std::nullopt, 0},
                                         {99, std::nullopt, 0}}) {
    BorrowedSequence<int> sequence(kFirst, kSecond);
    EXPECT_EQ(sequence.remaining(), 5u);
    sequence.skip(c.skip);
    EXPECT_EQ(sequence.next(), c.next) << c.skip;
    EXPECT_EQ(sequence.remaining(), c.remaining_after) << c.skip;
  }
}

}  // namespace
}  // namespace orvelane
