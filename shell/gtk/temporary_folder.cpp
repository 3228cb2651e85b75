#include "temporary_folder.h"

#include <gio/gio.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "gobject.h"
#include "runtime/process.h"

namespace kiosque::gtk {
namespace {

constexpr std::string_view kPrefix = "kiosque-run-";

// What GLib takes for the temporary folder: $TMPDIR, else /tmp.
std::string users_temporary_folder(const char* variable) {
  return variable != nullptr && *variable != '\0' ? variable : "/tmp";
}

// On a worker thread, off the start's way.
void remove_abandoned_run_folders(const std::string& parent) {
  ObjectPtr<GTask> task(g_task_new(nullptr, nullptr, nullptr, nullptr));
  g_task_set_task_data(task.get(), new std::string(parent),
                       [](gpointer folder) { delete static_cast<std::string*>(folder); });
  g_task_run_in_thread(task.get(), [](GTask* done, gpointer, gpointer folder, GCancellable*) {
    remove_abandoned_folders(*static_cast<const std::string*>(folder), kPrefix);
    g_task_return_boolean(done, TRUE);
  });
}

}  // namespace

std::unique_ptr<TemporaryFolder> TemporaryFolder::take() {
  const char* variable = std::getenv("TMPDIR");
  std::optional<std::string> inherited;
  if (variable != nullptr) inherited = variable;
  const std::string parent = users_temporary_folder(variable);
  std::string error;
  std::optional<HeldFolder> folder = HeldFolder::make(parent, kPrefix, error);
  if (!folder) return nullptr;

  // GLib reads the variable once, at the first question, and keeps the answer
  // for the life of the process; the environment is put back as it was.
  ::setenv("TMPDIR", folder->path().c_str(), 1);
  const bool taken = folder->path() == g_get_tmp_dir();
  if (inherited) {
    ::setenv("TMPDIR", inherited->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  // Work on other threads only once the environment is as it was.
  remove_abandoned_run_folders(parent);
  if (!taken) return nullptr;
  runtime::remove_when_ending_at_once(folder->path());
  return std::make_unique<TemporaryFolder>(std::move(*folder));
}

TemporaryFolder::~TemporaryFolder() { runtime::remove_when_ending_at_once(""); }

}  // namespace kiosque::gtk
