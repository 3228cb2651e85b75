// Semantic versions: major.minor.patch, then an optional "-" pre-release part
// and an optional "+" build-metadata part.
#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvelane {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string preRelease;     // dot-separated identifiers, possibly empty
  std::string buildMetadata;  // dot-separated identifiers, possibly empty

  bool operator==(const SemanticVersion&) const = default;
};

class SemanticVersionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the whole text; throws SemanticVersionError with a diagnostic text,
// which shows the text's characters whole, control characters and zero bytes
// escaped.
SemanticVersion parse_semantic_version(std::string_view text);

}  // namespace orvelane
