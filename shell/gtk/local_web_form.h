// Keeps the network away from the local app origin's plain-web form in a web
// view: the engine refuses every load of that host, in every frame, and a
// page that the main frame was refused there is answered from the embedded
// pages under the local app scheme, with the same path.
#pragma once

#include <webkit2/webkit2.h>

#include "shell.h"

namespace kiosque::gtk {

// Sets this up for a new view, before it loads anything. The engine's rules
// are compiled once (and kept with its cache) or read back, on its own thread;
// meanwhile the view may start loading, but no navigation goes ahead until
// they are in force. When they can be neither read nor compiled, the run ends
// with a fatal stop.
void block_local_web_form(Shell& shell, WebKitWebView* view);

// At the ending, whatever ends the run: lets a compilation in flight finish,
// so that the engine's work files go and the rules are kept, and removes the
// temporary store of the rules, if there is one. Both are in the run's
// temporary folder (temporary_folder.h), which a later start removes should
// the run not reach its ending.
void finish_local_web_form_rules();

}  // namespace kiosque::gtk
