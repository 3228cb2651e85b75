// A request that a page sends through the page bridge, and its answer.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/context/permission_authority.h"

namespace kiosque {

// A request's payload as the page sent it: JSON text, made a value only when a
// command asks for it, and only within bounds that keep the value's handling
// (copies, comparisons, texts) safe from a page's nesting and size.
struct PagePayload {
  static constexpr std::size_t kMaxDepth = 128;
  static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

  // The JSON text, empty when the page sent none; it lives as long as the
  // message that it came in.
  std::string_view text;
  // How deeply its arrays and objects nest, as the message's reader measured it.
  std::size_t depth = 0;

  // An empty object when the page sent none; nothing when the text is beyond
  // the bounds or not a value that the JSON library takes (it refuses escapes
  // of lone surrogates and numbers out of range).
  std::optional<nlohmann::json> value() const;
};

// A request's headers as the page sent them: the JSON text of their object,
// read afresh for each look-up. Nothing of them is built, so a message with
// millions of them costs no more than a payload of the same length, whether
// it is dropped or answered.
struct PageHeaders {
  // The object's JSON text, empty when the page sent none; it lives as long as
  // the message that it came in.
  std::string_view text;

  // The value of the header of that name, in any case. Of a name given twice
  // the last counts, as in the page's own JSON.parse, and a header whose value
  // is no text is left out; of several spellings of the name, the first in
  // byte order counts. Nothing when there is none.
  std::optional<std::string> find(std::string_view name) const;
};

struct PageRequest {
  std::string command;
  PagePayload payload;
  PageHeaders headers;
  // The key in the message's own field, when the page sent it there.
  std::optional<std::string> invokeKey;
  // Where the request comes from: the address of the page that sent it, and
  // the labels of its window and web view. Set by the shell, never by the page.
  std::string pageUrl;
  std::string windowLabel;
  std::string webviewLabel;
};

// What the page's pending call settles with.
struct Reply {
  bool ok = false;
  nlohmann::json value;  // the result, or the rejection text

  static Reply resolve(nlohmann::json value) { return Reply{true, std::move(value)}; }
  static Reply reject(std::string text) { return Reply{false, std::move(text)}; }
};

struct AppCore;

// Where a request comes from, by the address of the page that sent it: local
// for the local app origin (also under the plain and the secure web scheme),
// for the shell's base address, and for "<scheme>.localhost" under the web
// schemes when the shell serves that scheme; remote for every other page.
orvelane::RequestOrigin classify_origin(std::string_view page_url);
orvelane::RequestOrigin classify_origin(std::string_view page_url, std::span<const std::string_view> served_schemes);

// "plugin:NAME|COMMAND": the plug-in's name, and its own command up to any
// further "|" (empty when there is no "|").
struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};
std::optional<PluginCommand> parse_plugin_command(std::string_view text);

// Whether a request carries the run's key: in its header, or else in its own
// field. When it does not, the request is to be dropped, and one notice that
// names neither key goes to standard error.
bool carries_invoke_key(const AppCore& app, const PageHeaders& headers, const std::optional<std::string>& field);

// Handles one page request. Nothing when the request is dropped (its key does
// not match the run's): the page then gets no answer at all.
std::optional<Reply> handle_page_request(AppCore& app, const PageRequest& request);

// The answer to a request whose key matched.
Reply answer_page_request(AppCore& app, const PageRequest& request);

}  // namespace kiosque
