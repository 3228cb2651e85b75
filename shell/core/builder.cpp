#include "builder.h"

#include <array>

#include <nlohmann/json.hpp>
#include <windows.h>
#ifdef _WIN32
#include "platform/windows/process_prng.h"
#endif

#include "names.h"
#include "shell_scripts.h"
#include "z85.h"

namespace kiosque {
namespace {

std::string json_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

InvokeKey make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  ProcessPrng(bytes.data(), bytes.size());
  return InvokeKey{z85_encode(bytes)};
}

std::string prepare_request_script(std::string_view os_name, std::string_view fetch_command, const InvokeKey& key) {
  std::string script(scripts::request);
  replace_all(script, "__TEMPLATE_message_encoding__", scripts::message_encoding);
  replace_all(script, "__TEMPLATE_os_name__", json_string(os_name));
  replace_all(script, "__TEMPLATE_fetch_channel_data_command__", json_string(fetch_command));
  replace_all(script, "__TEMPLATE_invoke_key__", json_string(key.text));
  return script;
}

Builder Builder::with_defaults() {
  Builder builder;
  builder.invokeKey = make_invoke_key();
  builder.requestScript = prepare_request_script(names::kOsName, names::kFetchChannelDataCommand, builder.invokeKey);
  builder.commandHandler = [](AppCore&, const PageRequest&) -> std::optional<Reply> { return std::nullopt; };
  builder.setup = [](AppCore&) {};
  return builder;
}

}  // namespace kiosque
