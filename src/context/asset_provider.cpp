#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "application_context.h"
#include "embedded_asset_table.h"
#include "perfect_hash.h"

namespace orvelane {
namespace {

constexpr std::size_t kBufferSize = 4096;

// The position of the entry whose key is `key`, if the map has one.
template <class Entry>
std::optional<std::size_t> find_entry(const PerfectHashMap<Entry>& map, std::string_view key) {
  if (map.displacements.empty() || map.entries.empty()) return std::nullopt;
  KeyHashes hashes = key_hashes(key, map.hashKey);
  auto [d1, d2] = map.displacements[hashes.g % map.displacements.size()];
  std::size_t position = entry_position(hashes, d1, d2, map.entries.size());
  if (map.entries[position].key != key) return std::nullopt;
  return position;
}

// The decoder's memory comes through the program's allocator, so that running
// out of it ends the process with the program's own report.
void* decoder_allocate(void*, std::size_t size) { return ::operator new(size, std::nothrow); }
void decoder_release(void*, void* block) { ::operator delete(block); }

struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// One complete Brotli stream, decoded through fixed buffers. Nothing when the
// stream is malformed, ends early or is followed by further bytes.
std::optional<std::vector<std::uint8_t>> decode_stream(std::span<const std::uint8_t> stored) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(
      BrotliDecoderCreateInstance(decoder_allocate, decoder_release, nullptr));
  if (!decoder) throw std::bad_alloc();

  std::vector<std::uint8_t> output;
  output.reserve(stored.size());
  std::array<std::uint8_t, kBufferSize> input_buffer;
  std::array<std::uint8_t, kBufferSize> output_buffer;
  std::size_t consumed = 0;  // bytes of `stored` moved into the input buffer
  const std::uint8_t* next_in = input_buffer.data();
  std::size_t available_in = 0;

  for (;;) {
    std::uint8_t* next_out = output_buffer.data();
    std::size_t available_out = output_buffer.size();
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    output.insert(output.end(), output_buffer.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0 || consumed != stored.size()) return std::nullopt;
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: {
        if (consumed == stored.size()) return std::nullopt;  // the stream ends before its last meta-block
        std::size_t count = std::min(kBufferSize, stored.size() - consumed);
        std::memcpy(input_buffer.data(), stored.data() + consumed, count);
        consumed += count;
        next_in = input_buffer.data();
        available_in = count;
        break;
      }
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

class EmbeddedAssetProvider final : public AssetProvider {
 public:
  explicit EmbeddedAssetProvider(EmbeddedAssetTable table) : table_(table) {}

  void prepare() override {}

  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const override {
    std::optional<std::size_t> position = find_entry(table_.assets, key);
    if (!position) return std::nullopt;
    return decode_stream(table_.assets.entries[*position].value);
  }

  BorrowedSequence<AssetTableEntry> list_entries() const override {
    return BorrowedSequence<AssetTableEntry>(table_.assets.entries);
  }

  BorrowedSequence<std::string_view> page_csp_hashes(std::string_view key) const override {
    std::optional<std::size_t> position = find_entry(table_.pageCspHashes, key);
    std::span<const std::string_view> own;
    if (position) own = table_.pageCspHashes.entries[*position].value;
    return BorrowedSequence<std::string_view>(table_.globalCspHashes, own);
  }

 private:
  EmbeddedAssetTable table_;
};

}  // namespace

std::unique_ptr<AssetProvider> make_asset_provider(EmbeddedAssetTable table) {
  return std::make_unique<EmbeddedAssetProvider>(table);
}

}  // namespace orvelane
