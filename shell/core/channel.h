// Channels: data that the shell queues for a page to fetch by channel id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "plugins.h"

namespace kiosque {

struct ChannelDataQueue {
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::map<std::uint32_t, nlohmann::json>> data =
      std::make_shared<std::map<std::uint32_t, nlohmann::json>>();
};

// The channel plug-in; its one command, "fetch", hands a page the data queued
// under the id of its channel-id header.
Plugin build_channel_plugin();

}  // namespace kiosque
