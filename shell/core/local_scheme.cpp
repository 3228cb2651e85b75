#include "local_scheme.h"

#include "app_core.h"
#include "names.h"

namespace kiosque {

LocalResponse serve_local_request(AppCore&, std::string_view address) {
  return LocalResponse{500, {{"Content-Type", "text/plain"}}, "asset not found: " + std::string(address)};
}

}  // namespace kiosque
