// Plug-ins and the store that holds them.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/fatal_stop.h"
#include "page_request.h"

namespace kiosque {

struct AppCore;

struct Plugin {
  std::string name;
  // Added to every page, when present.
  std::optional<std::string> pageScript;
  // The plug-in's set-up work; runs at its first initialisation only. Throws
  // ShellError on failure.
  std::function<void(AppCore&, const nlohmann::json& settings)> setup;
  // Runs the plug-in's own command; nothing when it has no such command.
  std::function<std::optional<Reply>(AppCore&, std::string_view command, const PageRequest&)> run;
  bool initialised = false;
};

// Makes a core plug-in; refuses the names that the shell reserves.
Plugin build_core_plugin(std::string name, std::optional<std::string> page_script = std::nullopt);

// The plug-ins in registration order, behind a lock that a stop while holding
// it leaves unusable ("poisoned").
class PluginStore {
 public:
  // Initialises the plug-in with its settings entry (or a JSON null) under the
  // store's lock; on success replaces every stored plug-in of that name. On
  // failure the plug-in is dropped and the error (ShellError) propagates.
  void register_plugin(AppCore& app, Plugin plugin);
  // Initialises every stored plug-in once more, in store order.
  void initialise_all(AppCore& app);
  // Runs `action` with the plug-in of that name (null when none), under the
  // store's lock.
  template <class F>
  auto with_plugin(std::string_view name, F&& action) {
    return locked([&] {
      Plugin* found = nullptr;
      for (Plugin& plugin : plugins_) {
        if (plugin.name == name) found = &plugin;
      }
      return action(found);
    });
  }
  std::vector<std::string> names();

 private:
  // Runs `work` under the lock. A fatal stop that leaves it poisons the store,
  // as the holder stopped half-way; a plug-in's error does not.
  template <class F>
  auto locked(F&& work) {
    std::lock_guard guard(lock_);
    if (poisoned_) stop_poisoned();
    try {
      return work();
    } catch (const runtime::FatalStop&) {
      poisoned_ = true;
      throw;
    }
  }
  [[noreturn]] static void stop_poisoned();

  std::mutex lock_;
  bool poisoned_ = false;
  std::vector<Plugin> plugins_;
};

void initialise_plugin(AppCore& app, Plugin& plugin);

}  // namespace kiosque
