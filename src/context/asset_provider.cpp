#include "application_context.h"

namespace orvelane {
namespace {

class EmbeddedAssetProvider final : public AssetProvider {
 public:
  explicit EmbeddedAssetProvider(EmbeddedAssetTable table) : table_(table) {}
  void prepare() override {}
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view) const override { return std::nullopt; }
  std::vector<AssetTableEntry> list_entries() const override {
    return {table_.assets.entries.begin(), table_.assets.entries.end()};
  }
  std::vector<std::string_view> page_csp_hashes(std::string_view) const override {
    return {table_.globalCspHashes.begin(), table_.globalCspHashes.end()};
  }

 private:
  EmbeddedAssetTable table_;
};

}  // namespace

std::unique_ptr<AssetProvider> make_asset_provider(EmbeddedAssetTable table) {
  return std::make_unique<EmbeddedAssetProvider>(table);
}

}  // namespace orvelane
