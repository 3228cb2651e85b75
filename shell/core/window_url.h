// Where a window goes first.
#pragma once

#include <string>

#include "src/context/shell_configuration.h"

namespace kiosque {

// The address that a window's `url` setting resolves to. An external or custom
// URL is taken as written. A local page path resolves against the web address
// of `frontendSource` when it is one, and against the local app origin when it
// is a folder, a file list or absent. Throws ShellError when the path cannot
// be resolved.
std::string resolve_window_url(const orvelane::ShellConfiguration& configuration, const orvelane::WindowUrl& url);

}  // namespace kiosque
