/*
 * Assembles the shell's central record and derives from it the scripts that pages get at their
 * start. make_app_core joins builder and context into an AppCore, build_plugins_and_states then
 * fills its plug-in store and managed states, and page_initialisation_scripts reads the plug-ins
 * back from the store. Called before build_plugins_and_states, it would find none of these
 * plug-ins' scripts.
 */
#include "app_core.h"

#include <fstream>
#include <iterator>

#include "channel.h"
#include "names.h"
#include "script_template.h"
#include "shell_scripts.h"
#include "web_engine_folder.h"

namespace kiosque {
namespace {

// An empty record of scopes; the shell's scoped commands read it.
struct ScopeRecord {};

// The name under which pages learn the pattern of the page bridge.
std::string_view script_pattern_name(orvelane::ScriptPattern pattern) {
  switch (pattern) {
    case orvelane::ScriptPattern::brownfield:
      return "brownfield";
  }
  return "brownfield";
}

}  // namespace

std::unique_ptr<AppCore> make_app_core(Builder builder, orvelane::ApplicationContext context) {
  // AppCore holds mutexes, so it can be neither copied nor moved; it is made on the heap at once
  // and only the pointer is handed on.
  auto app = std::make_unique<AppCore>();
  app->context = std::move(context);
  app->invokeKey = std::move(builder.invokeKey);
  app->requestScript = std::move(builder.requestScript);
  app->commandHandler = std::move(builder.commandHandler);
  app->setup = std::move(builder.setup);
  return app;
}

std::vector<std::string> command_line_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each argument in the file ends with a NUL byte: "app\0\0-v\0" gives "app", "" and "-v", so
  // empty arguments are kept. A last one without its NUL runs to the end.
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  // An unreadable file leaves `all` empty and ends up here too; callers thus get at least one
  // element, itself empty when the path is unknown as well.
  if (arguments.empty()) arguments.push_back(executable_path().value_or(std::string()));
  return arguments;
}

void build_plugins_and_states(AppCore& app) {
  std::string os_name = json_string(names::kOsName);
  // Each core plug-in is made and registered before the next is made: a
  // failed registration leaves the rest unmade.
  auto add = [&](std::string name, std::optional<std::string> page_script = std::nullopt) {
    app.plugins.register_plugin(app, build_core_plugin(std::move(name), std::move(page_script)));
  };
  add("path", fill_template(scripts::path, {{"__TEMPLATE_sep__", json_string(names::kPathSeparator)},
                                            {"__TEMPLATE_delimiter__", json_string(names::kPathDelimiter)}}));
  add("event", std::string(scripts::event));
  add("window", fill_template(scripts::drag, {{"__TEMPLATE_os_name__", os_name}}));
  for (const char* name : {"webview", "app", "resources", "image", "menu"}) add(name);

  // The states go in before the channel plug-in and before initialise_all, so that plug-ins
  // initialised from here on can find them; the core plug-ins above are registered without them.
  app.states.manage(EnvironmentRecord{command_line_arguments()});
  app.states.manage(ScopeRecord{});
  app.states.manage(ChannelDataQueue{});

  app.plugins.register_plugin(app, build_channel_plugin());
  app.plugins.initialise_all(app);
}

std::vector<std::string> page_initialisation_scripts(AppCore& app) {
  const auto& security = app.context.configuration.application.security;
  std::vector<std::string> scripts;
  scripts.push_back(fill_template(scripts::core, {{"__TEMPLATE_pattern__", json_string(script_pattern_name(security.scriptPattern))}}));
  if (security.freezePrototype) scripts.emplace_back(scripts::freeze_prototype);
  scripts.push_back(app.requestScript);
  for (const std::string& name : app.plugins.names()) {
    app.plugins.with_plugin(name, [&](Plugin* plugin) {
      if (plugin != nullptr && plugin->pageScript) scripts.push_back(*plugin->pageScript);
      return 0;
    });
  }
  if (app.context.pluginPageScripts) {
    for (std::string_view script : *app.context.pluginPageScripts) scripts.emplace_back(script);
  }
  return scripts;
}

}  // namespace kiosque
