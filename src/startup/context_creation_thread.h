// The short-lived thread on which the application context is built.
#pragma once

#include "src/context/application_context.h"

namespace orvelane {

// Builds the application context on the context-creation thread, waits for it
// and returns the context by value. Does not return on failure: the process
// ends with exit code 101.
ApplicationContext create_context_on_thread(EmbeddedAssetTable table);

}  // namespace orvelane
