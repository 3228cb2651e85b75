// Absolute URLs, parsed and normalised by GLib's GUri.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvelane {

struct Url {
  std::string text;  // the parsed URL written out again
  bool operator==(const Url&) const = default;
};

class UrlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UrlError with the parser's diagnostic text when the text is not an
// absolute URL.
Url parse_url(std::string_view text);

}  // namespace orvelane
