// ORVELANE: a window of its own on the school-management service.
#include <string>

#include "shell/core/builder.h"
#include "runtime/early_start.h"
#include "runtime/fatal_stop.h"
#include "runtime/process.h"
#include "shell/gtk/run.h"
#include "src/context/embedded_asset_table.h"
#include "src/startup/context_creation_thread.h"

namespace {

constexpr std::string_view kStartFailure = "ORVELANE n'a pas pu d\u00e9marrer";

void program_main() {
  kiosque::Builder builder = kiosque::Builder::with_defaults();
  orvelane::ApplicationContext context = orvelane::create_context_on_thread(orvelane::embedded_assets);
  kiosque::ShellError error = kiosque::run(std::move(builder), std::move(context));
  runtime::fatal_stop(std::string(kStartFailure) + ": " + error.diagnostic());
}

}  // namespace

// Called by the program file, which loads this body.
int orvelane_body_main(QuitControl* quits) { return runtime::start(program_main, quits); }
