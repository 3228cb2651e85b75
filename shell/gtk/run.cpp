#include "run.h"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "local_web_form.h"
#include "shell.h"
#include "runtime/fatal_stop.h"
#include "runtime/process.h"
#include "shell/core/web_engine_folder.h"

namespace kiosque {
namespace gtk {
namespace {

bool on_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

// Makes the event loop: on the main thread only, with a display.
void create_shell_runtime() {
  if (!on_main_thread()) {
    runtime::fatal_stop("the kiosque event loop must be created on the main thread");
  }
  // No arguments: the command line is never interpreted, by GTK either.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    throw ShellError("event loop", display != nullptr && *display != '\0'
                                       ? std::string("cannot open display ") + display
                                       : std::string("no display to open (DISPLAY is not set)"));
  }
}

// The loop is ready: windows, web views, the asset provider, the set-up step.
void set_up(Shell& shell) {
  AppCore& app = *shell.app;
  try {
    for (const orvelane::WindowSettings& window : app.context.configuration.application.windows) {
      if (window.create) create_window(shell, window);
    }
    app.context.assetTable->prepare();
    app.setup(app);
  } catch (const ShellError& error) {
    runtime::fatal_stop(std::string("Failed to setup app: ") + error.what());
  }
}

[[noreturn]] void run_shell(Shell& shell) {
  // SIGTERM and SIGINT end the loop as a quit message does: exit code 0. Until
  // here the early start ended the process on them at once; from here its
  // handler wakes the loop, and ends the process itself should the loop not
  // end in time.
  int quit = runtime::take_quits_in_loop();
  if (quit >= 0) {
    g_unix_fd_add_full(
        G_PRIORITY_HIGH, quit, G_IO_IN,
        [](gint, GIOCondition, gpointer data) -> gboolean {
          static_cast<Shell*>(data)->loop.request_exit(0);
          return G_SOURCE_REMOVE;
        },
        &shell, nullptr);
  }
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto& ready = *static_cast<Shell*>(data);
        guarded(ready, [&] { set_up(ready); });
        return G_SOURCE_REMOVE;
      },
      &shell, nullptr);
  while (!shell.loop.exitRequested) {
    g_main_context_iteration(nullptr, TRUE);
  }
  finish_local_web_form_rules();
  shell.temporaryFolder.reset();
  if (shell.loop.pendingStop) std::rethrow_exception(shell.loop.pendingStop);
  runtime::exit_process(shell.loop.exitCode);
}

}  // namespace
}  // namespace gtk

ShellError run(Builder builder, orvelane::ApplicationContext context) {
  // The shell lives until the process ends; it is released only when the
  // build fails.
  auto shell = std::make_unique<gtk::Shell>();
  try {
    shell->app = make_app_core(std::move(builder), std::move(context));
    apply_fixed_web_engine_folder(shell->app->context.configuration.bundle.windowsPackaging.webEngineInstallMode);
    shell->temporaryFolder = gtk::TemporaryFolder::take();
    gtk::create_shell_runtime();
    build_plugins_and_states(*shell->app);
  } catch (const ShellError& error) {
    return error;
  }
  gtk::Shell& running = *shell.release();
  gtk::run_shell(running);
}

}  // namespace kiosque
