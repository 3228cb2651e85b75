// How the body's run time hands quit signals over to the event loop, on the
// POSIX systems where the early start takes them.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "early_start.h"
#include "process.h"

namespace runtime {

int take_quits_in_loop() {
  QuitControl* control = quits();
  int ends[2];
  if (control == nullptr || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  control->wakeFd = ends[1];
  return ends[0];
}

void remove_when_ending_at_once(const std::string& folder) {
  QuitControl* control = quits();
  if (control == nullptr) return;
  control->hasFolder = 0;
  if (folder.empty() || folder.size() >= sizeof control->folder) return;
  std::memcpy(control->folder, folder.c_str(), folder.size() + 1);
  control->hasFolder = 1;
}

void begin_ending() {
  if (QuitControl* control = quits()) ::begin_ending(*control);
}

}  // namespace runtime
