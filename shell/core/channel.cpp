#include "channel.h"

#include "app_core.h"
#include "names.h"

namespace kiosque {

Plugin build_channel_plugin() {
  Plugin plugin = build_core_plugin(std::string(names::kChannelPlugin));
  plugin.run = [](AppCore&, std::string_view, const PageRequest&) -> std::optional<Reply> { return std::nullopt; };
  return plugin;
}

}  // namespace kiosque
