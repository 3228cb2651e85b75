#include "web_engine_folder.h"

namespace kiosque {

void apply_fixed_web_engine_folder(const orvelane::WebEngineInstallMode&) {}

}  // namespace kiosque
