// The context's build as the Windows test program links it. The program's own
// build_application_context parses the service address with GLib and unpacks
// the start page with Brotli, and neither has a mingw-w64 build here. The one
// step of it that asks Windows itself is the window icon, so this one runs
// that step alone, on whatever thread calls it, and leaves the rest empty.
#include "src/context/application_context.h"

namespace orvelane {

ApplicationContext build_application_context(EmbeddedAssetTable) {
  ApplicationContext context;
  context.defaultWindowIcon = load_default_window_icon();
  return context;
}

}  // namespace orvelane
