// The GTK backend's pieces, shared between its files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <memory>
#include <string>

#include "runtime/process.h"
#include "shell/core/app_core.h"
#include "temporary_folder.h"

namespace kiosque::gtk {

// The event loop's state.
struct EventLoop {
  bool exitRequested = false;
  int exitCode = 0;
  int openWindows = 0;
  // A fatal stop raised inside a callback, raised again by the loop.
  std::exception_ptr pendingStop;

  // The first ending asked for holds its code. From here the process ends
  // within the ending's deadline, whatever a callback waits on.
  void request_exit(int code) {
    if (exitRequested) return;
    exitRequested = true;
    exitCode = code;
    runtime::begin_ending();
  }
};

struct Shell {
  std::unique_ptr<AppCore> app;
  EventLoop loop;
  // Removed at the ending, whatever ends the run.
  std::unique_ptr<TemporaryFolder> temporaryFolder;
};

// Creates one window with its web view, and navigates it. Throws ShellError.
void create_window(Shell& shell, const orvelane::WindowSettings& settings);

// Runs `work` inside a GTK callback: a fatal stop is kept for the loop to
// raise again, as C frames cannot be unwound.
template <class F>
void guarded(Shell& shell, F&& work) noexcept {
  try {
    work();
  } catch (...) {
    if (!shell.loop.pendingStop) shell.loop.pendingStop = std::current_exception();
    shell.loop.request_exit(runtime::kFailedStartExitCode);
  }
}

}  // namespace kiosque::gtk
