// The shell's run operation on GTK + WebKitGTK.
#pragma once

#include "shell/core/builder.h"
#include "shell/core/shell_error.h"
#include "src/context/application_context.h"

namespace kiosque {

// Builds the shell, then runs its event loop on the calling (main) thread.
// Returns only with the error of a failed build; otherwise the process ends
// inside the loop: 0 once the last window is gone, 101 after a fatal stop.
ShellError run(Builder builder, orvelane::ApplicationContext context);

}  // namespace kiosque
