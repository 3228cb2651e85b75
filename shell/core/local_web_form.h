// The local app origin in its plain-web form, "http://kiosque.localhost".
// Here the shell serves its pages under the local app scheme alone
// ("kiosque://localhost"); the plain-web form names the loopback interface,
// where anything at all may listen, so no load of it may reach the network.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiosque {

// The local app host, "kiosque.localhost".
const std::string& local_web_host();

// For an address under the plain-web form of the local app origin (the http or
// https scheme, the local app host in any case and with or without the final
// dot of a fully qualified name, any port or user information), the address
// under the local app base address with the same path, query and fragment,
// which the embedded pages answer. Nothing for any other address.
std::optional<std::string> local_scheme_form(std::string_view address);

// Content-blocker rules, in the web engine's JSON rule-list format, that refuse
// every load of the local app host, with or without its final dot, under the
// web and WebSocket schemes, with any port or user information: pages, frames,
// sub-resources and connections. They are matched against addresses as the
// engine writes them (lower-case scheme and host, a "/" or a port right after
// the host).
std::string local_web_form_block_rules();

}  // namespace kiosque
