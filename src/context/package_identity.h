/*
 * Owns its name and version; the three views need text that outlives the struct.
 */
#pragma once

#include <string>
#include <string_view>

#include "semantic_version.h"

namespace orvelane {

struct PackageIdentity {
  std::string name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view programName;
};

}  // namespace orvelane
