// The shell's builder and its defaults.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "page_request.h"

namespace kiosque {

struct AppCore;

// The per-run key that every page request must carry: the Z85 text of 16
// random bytes. Lives in memory only; written nowhere but into the request
// script that pages receive.
struct InvokeKey {
  std::string text;
};

InvokeKey make_invoke_key();

// The application command handler: nothing when it does not handle the command.
using CommandHandler = std::function<std::optional<Reply>(AppCore&, const PageRequest&)>;
using SetupStep = std::function<void(AppCore&)>;

struct Builder {
  InvokeKey invokeKey;
  std::string requestScript;
  CommandHandler commandHandler;
  SetupStep setup;

  // The defaults: a new key, the request script prepared for this system, a
  // handler that declines every command, a set-up step that does nothing.
  static Builder with_defaults();
};

// The request script: the message-encoding script in the template, then the
// system's name, the channel fetch command and the key written in as JSON
// strings.
std::string prepare_request_script(std::string_view os_name, std::string_view fetch_command, const InvokeKey& key);

}  // namespace kiosque
