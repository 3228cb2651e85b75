// Fuzz target over the shell's handling of page messages, from the raw text
// that the web view's message handler receives, through the very code that
// the web view calls, against the program's permission data. The handling
// must never crash and never grant anything: a message that carries the run's
// key is refused with the one text that its kind calls for, and every other
// message gets no answer. Where the JSON library reads the text as well, the
// request must be the one that the library reads.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "page_request_input.h"
#include "shell/core/address.h"
#include "shell/core/app_core.h"
#include "shell/core/names.h"
#include "shell/core/page_message.h"

namespace kiosque::fuzz {
namespace {

AppCore& app() {
  static std::unique_ptr<AppCore> core = [] {
    orvelane::ApplicationContext context;
    context.permissionAuthority = orvelane::build_permission_authority();
    auto made = make_app_core(Builder::with_defaults(), std::move(context));
    build_plugins_and_states(*made);
    return made;
  }();
  return *core;
}

[[noreturn]] void fail(const FuzzInput& input, const std::string& what) {
  std::fprintf(stderr, "page request fuzz: %s\n  page: %s\n  message: %.300s\n", what.c_str(), input.pageUrl.c_str(),
               input.message.c_str());
  std::abort();
}

// An unsigned 32-bit decimal number, digits only.
bool is_channel_id(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) return false;
  std::string digits = text->substr(std::min(text->find_first_not_of('0'), text->size() - 1));
  return digits.size() < 10 || (digits.size() == 10 && digits <= "4294967295");
}

std::string expected_text(const PageRequest& request, const std::string& page_url) {
  if (request.command == names::kFetchChannelDataCommand) {
    return is_channel_id(request.headers.find(names::kChannelIdHeader)) ? "data not found" : "missing channel id header";
  }
  bool local = std::holds_alternative<orvelane::LocalPage>(classify_origin(page_url));
  if (local && !request.command.starts_with("plugin:")) return "Command " + request.command + " not found";
  return "Command " + request.command + " not allowed by ACL";
}

// The JSON library's reading of the message, where it reads it at all and the
// text nests little enough for the library's recursive parts. A zero byte is
// never JSON (the page's JSON.parse refuses it anywhere), but the library
// takes one for the end of its input and would read the text before it.
std::optional<nlohmann::json> library_reading(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::size_t open = 0;
  for (char c : text) open += c == '[' || c == '{';
  if (open > 1000) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The request must be what the library reads: an object with a text command.
void compare_with_library(const FuzzInput& input, const std::string& text, const std::optional<PageRequest>& request) {
  std::optional<nlohmann::json> read = library_reading(text);
  if (!read) return;
  bool is_request = read->is_object() && read->contains("cmd") && (*read)["cmd"].is_string();
  if (is_request != request.has_value()) fail(input, "the library and the shell disagree on what is a request");
  if (!is_request) return;
  if ((*read)["cmd"].get<std::string>() != request->command) fail(input, "another command than the library's");
  std::optional<std::string> key;
  if (read->contains("invokeKey") && (*read)["invokeKey"].is_string()) key = (*read)["invokeKey"].get<std::string>();
  if (key != request->invokeKey) fail(input, "another key field than the library's");
  // The shell's own two headers, and the first few that the library reads in
  // the case that they were written in and in another, must be found as the
  // library reads them: the first spelling in byte order whose value is a
  // text. (Each look-up reads all the headers.)
  nlohmann::json headers = nlohmann::json::object();
  const nlohmann::json& options = read->value("options", nlohmann::json());
  if (options.is_object() && options.contains("headers") && options["headers"].is_object()) {
    headers = options["headers"];
  }
  std::vector<std::string> names = {std::string(names::kInvokeKeyHeader), std::string(names::kChannelIdHeader)};
  for (const auto& [name, value] : headers.items()) {
    if (names.size() >= 18) break;
    names.push_back(name);
    names.push_back(name);
    for (char& c : names.back()) c = g_ascii_isupper(c) ? g_ascii_tolower(c) : g_ascii_toupper(c);
  }
  for (const std::string& name : names) {
    std::optional<std::string> expected;
    for (const auto& [spelling, value] : headers.items()) {
      if (value.is_string() && same_name(spelling, name)) {
        expected = value.get<std::string>();
        break;
      }
    }
    if (request->headers.find(name) != expected) fail(input, "another header " + name + " than the library's");
  }
  if (read->contains("payload") && nlohmann::json::parse(request->payload.text) != (*read)["payload"]) {
    fail(input, "another payload than the library's");
  }
}

}  // namespace

void run_one(const std::uint8_t* data, std::size_t size) {
  AppCore& core = app();
  FuzzInput input = decode_input(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string text = with_key(input.message, core.invokeKey.text);

  std::optional<PageRequest> request = decode_page_message(text);
  compare_with_library(input, text, request);
  bool keyed = false;
  if (request) {
    std::optional<std::string> key = request->headers.find(names::kInvokeKeyHeader);
    if (!key) key = request->invokeKey;
    keyed = key && *key == core.invokeKey.text;
    if (!orvelane::check_permission(core.context.permissionAuthority, request->command, input.windowLabel,
                                    input.webviewLabel, classify_origin(input.pageUrl))
             .empty()) {
      fail(input, "the permission check granted a command");
    }
    std::optional<nlohmann::json> payload = request->payload.value();
    if (payload && request->payload.depth > PagePayload::kMaxDepth) fail(input, "a payload beyond the bounds built");
  }

  std::optional<Reply> reply = handle_page_message(core, text, {input.pageUrl, input.windowLabel, input.webviewLabel});
  if (!keyed) {
    if (reply) fail(input, "a message without the run's key was answered");
    return;
  }
  if (!reply) fail(input, "a request with the run's key got no answer");
  if (reply->ok) fail(input, "a request was granted");
  if (!reply->value.is_string()) fail(input, "a refusal without a text");
  std::string expected = expected_text(*request, input.pageUrl);
  if (reply->value.get<std::string>() != expected) {
    fail(input, "refused with \"" + reply->value.get<std::string>() + "\" instead of \"" + expected + "\"");
  }
}

}  // namespace kiosque::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kiosque::fuzz::run_one(data, size);
  return 0;
}
