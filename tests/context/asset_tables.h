// The asset tables that the build generates for the unit tests.
#pragma once

#include <string_view>

#include "src/context/embedded_asset_table.h"

namespace orvelane {

// The local start page at the unit tests' service address.
extern const EmbeddedAssetTable test_start_page_assets;
// Every file of tests/context/fixtures/assets.
extern const EmbeddedAssetTable test_fixture_assets;
// An empty folder.
extern const EmbeddedAssetTable test_empty_assets;

// The start page as a browser receives it, written out in full.
inline constexpr std::string_view kTestStartPage =
    "<!doctype html><html lang=\"fr\"><meta charset=\"utf-8\">"
    "<meta http-equiv=\"refresh\" content=\"0;url=https://scolaire.test/tarvin/\">"
    "<title>ORVELANE</title><p>Ouverture d\u2019ORVELANE\u2026</p></html>\r\n";

}  // namespace orvelane
