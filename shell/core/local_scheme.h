// Serving the embedded pages under the shell's local app scheme.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/context/embedded_asset_table.h"
#include "src/context/settings.h"

namespace kiosque {

struct AppCore;

struct LocalResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Answers one request for an address under the local app origin, or under its
// plain-web form, from the embedded pages alone: asset keys are looked up in the table and never reach
// the file system. Safe to call from several threads at once.
LocalResponse serve_local_asset(const orvelane::AssetProvider& assets, const orvelane::SecuritySettings& security,
                                std::string_view address);

// The same, with the application's own table and security settings.
LocalResponse serve_local_request(AppCore& app, std::string_view address);

}  // namespace kiosque
