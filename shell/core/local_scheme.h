// Serving the embedded pages under the shell's local app scheme.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiosque {

struct AppCore;

struct LocalResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Answers one request for an address under the local app origin.
LocalResponse serve_local_request(AppCore& app, std::string_view address);

}  // namespace kiosque
