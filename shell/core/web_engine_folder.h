// Pointing the web engine at a folder beside the program, when the install
// mode asks for a fixed runtime.
#pragma once

#include "src/context/settings.h"

namespace kiosque {

void apply_fixed_web_engine_folder(const orvelane::WebEngineInstallMode& mode);

}  // namespace kiosque
