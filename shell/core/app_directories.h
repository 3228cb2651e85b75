// The folders in which the shell keeps per-application data, and the web
// engine's user-data folder among them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "src/context/shell_configuration.h"

namespace kiosque {

// The user's base folders, the values of the base-directory variables.
struct BaseDirectories {
  std::string home;       // $HOME
  std::string data;       // $DATA
  std::string localData;  // $LOCALDATA
  std::string cache;      // $CACHE
  std::string config;     // $CONFIG
  std::string temp;       // $TEMP
};

// The base folders of the user running the program, read from the
// environment now: $XDG_DATA_HOME, else ~/.local/share, for both data
// folders; $XDG_CACHE_HOME and $XDG_CONFIG_HOME likewise; $TMPDIR, else /tmp.
// A relative XDG value is ignored, as the XDG rules ask.
BaseDirectories user_base_directories();

class AppDirectoriesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces each "$NAME" in `path` by that base folder. A "$" that no name
// follows stays as it is. Throws AppDirectoriesError, whose text begins
// "unknown base directory variable `", for a name that is not one of the six.
std::string expand_base_directory_variables(std::string_view path, const BaseDirectories& base);

// The web engine's user-data folder: the local data folder joined with the
// identifier; or, with an app-directories override, its one folder or its
// local-data folder. Depends on nothing else in the configuration.
std::string web_engine_data_folder(const orvelane::ShellConfiguration& configuration, const BaseDirectories& base);

}  // namespace kiosque
