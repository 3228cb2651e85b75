// The compiled-in configuration record that the shell reads.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "settings.h"

namespace orvelane {

// Each plug-in's settings by plug-in name; a plug-in without an entry is
// initialised with a JSON null.
using PluginSettings = std::map<std::string, nlohmann::json>;

struct ShellConfiguration {
  std::optional<std::string> schemaReference;
  std::optional<std::string> productName;
  std::optional<std::string> executableName;
  std::optional<std::string> version;
  std::string identifier;
  ApplicationSettings application;
  BuildSettings build;
  BundleSettings bundle;
  PluginSettings pluginSettings;
};

}  // namespace orvelane
