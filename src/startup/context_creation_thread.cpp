#include "context_creation_thread.h"

namespace orvelane {

ApplicationContext create_context_on_thread(EmbeddedAssetTable table) { return build_application_context(table); }

}  // namespace orvelane
