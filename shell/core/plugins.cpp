/*
 * Builds plug-ins, sets them up and keeps the store's list. Each store operation here goes through
 * locked, so a plug-in's setup runs with the store's mutex held and must not call back into the
 * store. The initialised flag lets later passes skip the set-up.
 */
#include "plugins.h"

#include <algorithm>

#include "app_core.h"
#include "runtime/fatal_stop.h"
#include "shell_error.h"

namespace kiosque {
namespace {
constexpr std::string_view kReservedNames[] = {"core", "kiosque"};
}

Plugin build_core_plugin(std::string name, std::optional<std::string> page_script) {
  for (std::string_view reserved : kReservedNames) {
    if (name == reserved) throw ShellError("plugin", "the plugin name `" + name + "` is reserved");
  }
  Plugin plugin;
  plugin.name = std::move(name);
  plugin.pageScript = std::move(page_script);
  plugin.setup = [](AppCore&, const nlohmann::json&) {};
  plugin.run = [](AppCore&, std::string_view, const PageRequest&) -> std::optional<Reply> { return std::nullopt; };
  return plugin;
}

void initialise_plugin(AppCore& app, Plugin& plugin) {
  const auto& settings = app.context.configuration.pluginSettings;
  auto entry = settings.find(plugin.name);
  nlohmann::json config = entry != settings.end() ? entry->second : nlohmann::json(nullptr);
  if (!plugin.initialised) {
    plugin.setup(app, config);
    // Set only after setup returns, so a set-up that throws leaves the plug-in uninitialised.
    plugin.initialised = true;
  }
}

void PluginStore::stop_poisoned() { runtime::fatal_stop("poisoned plugin store"); }

void PluginStore::register_plugin(AppCore& app, Plugin plugin) {
  locked([&] {
    initialise_plugin(app, plugin);
    // Reached only once set-up has succeeded, so a failure keeps the earlier plug-in of that name.
    // A replacement moves to the end of the order.
    std::erase_if(plugins_, [&](const Plugin& stored) { return stored.name == plugin.name; });
    plugins_.push_back(std::move(plugin));
  });
}

void PluginStore::initialise_all(AppCore& app) {
  locked([&] {
    for (Plugin& plugin : plugins_) initialise_plugin(app, plugin);
  });
}

std::vector<std::string> PluginStore::names() {
  return locked([&] {
    std::vector<std::string> all;
    for (const Plugin& plugin : plugins_) all.push_back(plugin.name);
    return all;
  });
}

}  // namespace kiosque
