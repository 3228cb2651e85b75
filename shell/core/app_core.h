// The shell's central record: everything it knows about the running program.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "builder.h"
#include "plugins.h"
#include "src/context/application_context.h"

namespace kiosque {

// The program's command line as the shell keeps it; nothing reads a switch.
struct EnvironmentRecord {
  std::vector<std::string> arguments;
};

// Managed states, one of each kind.
class StateStore {
 public:
  // False (and the value dropped) when a state of that kind is already present.
  template <class T>
  bool manage(T value) {
    std::lock_guard guard(lock_);
    auto [_, inserted] = states_.try_emplace(std::type_index(typeid(T)), std::make_shared<T>(std::move(value)));
    return inserted;
  }
  template <class T>
  std::shared_ptr<T> get() {
    std::lock_guard guard(lock_);
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  std::mutex lock_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

struct EventListeners {
  std::mutex lock;
  std::map<std::string, std::vector<std::uint32_t>> byEvent;
};

struct AppCore {
  // The application context, owned by the shell until the process ends.
  orvelane::ApplicationContext context;
  InvokeKey invokeKey;
  std::string requestScript;
  CommandHandler commandHandler;
  SetupStep setup;
  // Held by the permission check for its look-ups only.
  std::mutex authorityLock;
  EventListeners listeners;
  PluginStore plugins;
  StateStore states;
};

// The central record from the context and the builder.
std::unique_ptr<AppCore> make_app_core(Builder builder, orvelane::ApplicationContext context);

// The plug-ins, the command line and the managed states, in the build's order:
// the core plug-ins, the environment record, the scope record, the channel
// queue, the channel plug-in, and every plug-in initialised once more.
// Throws ShellError when a plug-in fails.
void build_plugins_and_states(AppCore& app);

// The program's command line; the executable's path alone when it has none.
std::vector<std::string> command_line_arguments();

// The scripts that every page gets at its start, in order.
std::vector<std::string> page_initialisation_scripts(AppCore& app);

}  // namespace kiosque
