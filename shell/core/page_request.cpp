#include "page_request.h"

#include <strings.h>

#include <cstdio>

#include "app_core.h"
#include "names.h"

namespace kiosque {

std::optional<std::string> PageRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

std::optional<Reply> handle_page_request(AppCore& app, const PageRequest& request) {
  std::optional<std::string> key = request.header(names::kInvokeKeyHeader);
  if (!key) key = request.invokeKey;
  if (!key || *key != app.invokeKey.text) {
    std::fputs("kiosque: a page request carried an invoke key that did not match; it was dropped\n", stderr);
    return std::nullopt;
  }
  return Reply::reject("Command " + request.command + " not allowed by ACL");
}

}  // namespace kiosque
