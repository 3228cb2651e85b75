#include "window_icon.h"

namespace orvelane {

std::optional<DefaultWindowIcon> load_default_window_icon() { return std::nullopt; }

}  // namespace orvelane
