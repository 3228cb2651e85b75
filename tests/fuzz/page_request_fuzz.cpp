// Fuzz target over the shell's handling of page requests: arbitrary command
// texts, page addresses, labels, keys and headers against the program's
// permission data. The handling must never crash and never grant anything:
// every request with the run's key is refused with the one text that its
// kind calls for, and every other request gets no answer.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "page_request_input.h"
#include "shell/core/app_core.h"
#include "shell/core/names.h"
#include "shell/core/page_request.h"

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

[[noreturn]] void fail(const PageRequest& request, const std::string& what) {
  std::fprintf(stderr, "page request fuzz: %s\n  command: %s\n  page: %s\n", what.c_str(), request.command.c_str(),
               request.pageUrl.c_str());
  std::abort();
}

// An unsigned 32-bit decimal number, digits only.
bool is_channel_id(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) return false;
  std::string digits = text->substr(std::min(text->find_first_not_of('0'), text->size() - 1));
  return digits.size() < 10 || (digits.size() == 10 && digits <= "4294967295");
}

std::string expected_text(const PageRequest& request) {
  if (request.command == names::kFetchChannelDataCommand) {
    return is_channel_id(request.header(names::kChannelIdHeader)) ? "data not found" : "missing channel id header";
  }
  bool local = std::holds_alternative<orvelane::LocalPage>(classify_origin(request.pageUrl));
  if (local && !request.command.starts_with("plugin:")) return "Command " + request.command + " not found";
  return "Command " + request.command + " not allowed by ACL";
}

}  // namespace

void run_one(const std::uint8_t* data, std::size_t size) {
  AppCore& core = app();
  FuzzInput input = decode_input(data, size);
  PageRequest request;
  request.command = input.command;
  request.payload = nlohmann::json::object();
  for (const auto& [name, value] : input.headers) request.headers.emplace(name, value);
  switch (input.keyMode) {
    case KeyMode::rightHeader:
      request.headers.insert_or_assign(std::string(names::kInvokeKeyHeader), core.invokeKey.text);
      break;
    case KeyMode::rightField:
      request.invokeKey = core.invokeKey.text;
      break;
    case KeyMode::givenHeader:
      request.headers.insert_or_assign(std::string(names::kInvokeKeyHeader), input.keyText);
      break;
    case KeyMode::none:
      break;
  }
  if (input.rightFieldToo) request.invokeKey = core.invokeKey.text;
  request.pageUrl = input.pageUrl;
  request.windowLabel = input.windowLabel;
  request.webviewLabel = input.webviewLabel;

  std::optional<std::string> key = request.header(names::kInvokeKeyHeader);
  if (!key) key = request.invokeKey;
  bool keyed = key && *key == core.invokeKey.text;

  if (!orvelane::check_permission(core.context.permissionAuthority, request.command, request.windowLabel,
                                  request.webviewLabel, classify_origin(request.pageUrl))
           .empty()) {
    fail(request, "the permission check granted a command");
  }
  std::optional<Reply> reply = handle_page_request(core, request);
  if (!keyed) {
    if (reply) fail(request, "a request without the run's key was answered");
    return;
  }
  if (!reply) fail(request, "a request with the run's key got no answer");
  if (reply->ok) fail(request, "a request was granted");
  if (!reply->value.is_string()) fail(request, "a refusal without a text");
  std::string expected = expected_text(request);
  if (reply->value.get<std::string>() != expected) {
    fail(request, "refused with \"" + reply->value.get<std::string>() + "\" instead of \"" + expected + "\"");
  }
}

}  // namespace kiosque::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kiosque::fuzz::run_one(data, size);
  return 0;
}
