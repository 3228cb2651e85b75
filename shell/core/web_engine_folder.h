// Pointing the web engine at a folder beside the program, when the install
// mode asks for a fixed runtime. Runs before the event loop is made, because
// making the loop probes for the web engine and the probe reads the variable.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "src/context/settings.h"

namespace kiosque {

inline constexpr std::string_view kWebEngineFolderVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// The full path of the running executable; nothing when it cannot be read.
std::optional<std::string> executable_path();

// Sets an environment variable; 0, or -1 with errno set, as setenv does.
using EnvironmentSetter = int (*)(const char* name, const char* value, int overwrite);

// Only FixedRuntimeFolder acts: the variable becomes the executable's folder
// joined with the mode's path. Without an executable path or a folder in it,
// nothing happens. A path with a zero character, or a refusal to set the
// variable, is a fatal stop naming the variable, the path and the error.
// Every other mode leaves the environment as it was inherited.
void apply_fixed_web_engine_folder(const orvelane::WebEngineInstallMode& mode,
                                   const std::optional<std::string>& executable, EnvironmentSetter set = ::setenv);
void apply_fixed_web_engine_folder(const orvelane::WebEngineInstallMode& mode);

}  // namespace kiosque
