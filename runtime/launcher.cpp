// The program file: a small launcher that loads the program's body, the shared
// object of the same path with ".so" added, and runs it. Loading the web
// engine's libraries takes tens of milliseconds; the early start comes before
// that. It needs nothing but the C library: it is built without exceptions and
// linked without the C++ library, which the body loads.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <source_location>
#include <string_view>

#include "early_start.h"
#include "process.h"
#include "report.h"

namespace {

// A failed start, reported in a fatal stop's form with one write, then the
// back trace that KIOSQUE_BACKTRACE asks for, as after every fatal stop.
int stop(QuitControl* quits, const char* message, const char* detail,
         std::source_location location = std::source_location::current()) {
  quits->exitCode = runtime::kFailedStartExitCode;
  char report[2 * PATH_MAX + 128];
  std::size_t used = 0;
  runtime::compose_stop_report(
      [&](std::string_view piece) {
        std::size_t taken = std::min(piece.size(), sizeof report - used);
        std::memcpy(report + used, piece.data(), taken);
        used += taken;
      },
      "main", location, message, detail != nullptr ? detail : "");
  runtime::write_stderr(std::string_view(report, used));
  runtime::write_backtrace_if_wanted();
  return runtime::kFailedStartExitCode;
}

}  // namespace

int main() {
  QuitControl* quits = early_start();

  // The program file's own path with every link resolved: a link to it (the
  // installed bin/orvelane) still finds the body beside the file itself.
  char path[PATH_MAX + sizeof ".so"];
  ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0 || length >= PATH_MAX) return stop(quits, "cannot find the program's own file", nullptr);
  std::memcpy(path + length, ".so", sizeof ".so");

  // As if the program had been linked with it: global, so that the toolkit's
  // look-ups by name find its libraries (GTK's builder looks up so the
  // handlers that an interface description names), and bound lazily, so that
  // the libraries' thousands of functions are looked up only when called. The
  // body itself was linked with every symbol it needs defined, and exports
  // only its entry and the allocation functions that it replaces.
  void* body = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
  if (body == nullptr) return stop(quits, "cannot load the program's body: ", dlerror());
  auto entry = reinterpret_cast<decltype(&orvelane_body_main)>(dlsym(body, kBodyEntryName));
  if (entry == nullptr) return stop(quits, "the program's body has no entry: ", dlerror());
  return entry(quits);
}
