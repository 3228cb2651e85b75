/*
 * Makes the per-run key and the defaults that a Builder starts with. with_defaults calls
 * make_invoke_key and then prepare_request_script, which writes that key into the script pages
 * receive.
 */
#include "builder.h"

#include <array>

#include <windows.h>
#ifdef _WIN32
#include "platform/windows/process_prng.h"
#endif

#include "names.h"
#include "script_template.h"
#include "shell_scripts.h"
#include "z85.h"

namespace kiosque {
InvokeKey make_invoke_key() {
  // Z85 turns four bytes into five characters, so the length must be a multiple of four; 16 bytes
  // give 20 characters.
  std::array<std::uint8_t, 16> bytes{};
  ProcessPrng(bytes.data(), bytes.size());
  return InvokeKey{z85_encode(bytes)};
}

std::string prepare_request_script(std::string_view os_name, std::string_view fetch_command, const InvokeKey& key) {
  // The encoding script goes in first: the values are then written into the
  // whole template.
  std::string script = fill_template(scripts::request, {{"__TEMPLATE_message_encoding__", scripts::message_encoding}});
  return fill_template(script, {{"__TEMPLATE_os_name__", json_string(os_name)},
                                {"__TEMPLATE_fetch_channel_data_command__", json_string(fetch_command)},
                                {"__TEMPLATE_invoke_key__", json_string(key.text)}});
}

Builder Builder::with_defaults() {
  Builder builder;
  builder.invokeKey = make_invoke_key();
  // Needs the key made above: replacing invokeKey later without preparing the script again would
  // leave pages with the old key.
  builder.requestScript = prepare_request_script(names::kOsName, names::kFetchChannelDataCommand, builder.invokeKey);
  builder.commandHandler = [](AppCore&, const PageRequest&) -> std::optional<Reply> { return std::nullopt; };
  builder.setup = [](AppCore&) {};
  return builder;
}

}  // namespace kiosque
