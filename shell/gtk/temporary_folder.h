// The run's own temporary folder.
#pragma once

#include <memory>

#include "shell/core/held_folder.h"

namespace kiosque::gtk {

// The web engine and the toolkit put their temporary files (the engine's work
// files while it compiles content rules, for one) in the user's temporary
// folder, named at random among every other program's: once a run is killed,
// no later start could tell its files from those of another that still works.
// So the temporary folder that GLib gives this process is a folder of the
// run's own inside the user's, held while the run lives: its ending removes
// it, and a later start removes those of runs that no longer live. Children
// keep the environment as it was inherited.
//
// Until the loop runs, nothing writes there; a quit that ends the process at
// once then removes it too.
class TemporaryFolder {
 public:
  // To be called once, before anything asks GLib for the temporary folder and
  // before the toolkit starts threads of its own. Nothing where the folder
  // cannot be made: temporary files then go to the user's temporary folder
  // itself.
  static std::unique_ptr<TemporaryFolder> take();

  explicit TemporaryFolder(HeldFolder folder) : folder_(std::move(folder)) {}
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  // Removes it, with all that is in it.
  ~TemporaryFolder();

 private:
  HeldFolder folder_;
};

}  // namespace kiosque::gtk
