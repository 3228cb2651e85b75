/*
 * Answers the channel plug-in's "fetch" command: the id is read from a request header, and the
 * data queued under it leaves the managed ChannelDataQueue with the reply. That state is looked up
 * at each fetch, so it must be managed before pages can get data.
 */
#include "channel.h"

#include <charconv>
#include <string>

#include "app_core.h"
#include "names.h"

namespace kiosque {
namespace {

// The channel id: an unsigned 32-bit decimal number, digits only.
std::optional<std::uint32_t> channel_id(const PageRequest& request) {
  std::optional<std::string> header = request.headers.find(names::kChannelIdHeader);
  if (!header || header->empty()) return std::nullopt;
  std::uint32_t id = 0;
  const char* end = header->data() + header->size();
  // from_chars takes no sign or space for an unsigned number, and reports "4294967296" as out of
  // range; "12a" stops before the end and is refused too.
  auto [stop, error] = std::from_chars(header->data(), end, id, 10);
  if (error != std::errc() || stop != end) return std::nullopt;
  return id;
}

// Hands the page the data queued under its channel id, once.
Reply fetch(AppCore& app, const PageRequest& request) {
  std::optional<std::uint32_t> id = channel_id(request);
  if (!id) return Reply::reject("missing channel id header");
  std::shared_ptr<ChannelDataQueue> queue = app.states.get<ChannelDataQueue>();
  if (queue) {
    std::lock_guard guard(*queue->lock);
    if (auto found = queue->data->find(*id); found != queue->data->end()) {
      // Taking and erasing happen under one lock, so two requests with the same id cannot both get
      // the data; the later one is told "data not found".
      Reply reply = Reply::resolve(std::move(found->second));
      queue->data->erase(found);
      return reply;
    }
  }
  return Reply::reject("data not found");
}

}  // namespace

Plugin build_channel_plugin() {
  Plugin plugin = build_core_plugin(std::string(names::kChannelPlugin));
  plugin.run = [](AppCore& app, std::string_view command, const PageRequest& request) -> std::optional<Reply> {
    if (command == "fetch") return fetch(app, request);
    return std::nullopt;
  };
  return plugin;
}

}  // namespace kiosque
