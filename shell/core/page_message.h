// The raw text that a page posts to the shell's message handler, read into a
// page request.
//
// Any frame of any site can post to the handler, so the text is read as
// hostile: in one pass, without recursion, in time and memory linear in its
// length. The command and the key's own field are decoded; the headers and
// the payload are only checked and measured, and stay text: a header is read
// when it is looked up (the key's first), the payload's value when a command
// asks for it. So nothing of a message is built beyond what finding the key
// needs, and a message that is dropped leaves nothing behind.
#pragma once

#include <optional>
#include <string_view>

#include "page_request.h"

namespace kiosque {

struct AppCore;

// The request in a page message. Nothing when the text is not one: not a JSON
// object in well-formed UTF-8, or without a command text. Of a field given
// twice, the last counts, as in the page's own JSON.parse. Escapes of lone
// surrogates decode to U+FFFD. The request's headers and payload refer to
// `text`.
std::optional<PageRequest> decode_page_message(std::string_view text);

// Where a message comes from; set by the shell, never by the page.
struct MessageSource {
  std::string_view pageUrl;
  std::string_view windowLabel;
  std::string_view webviewLabel;
};

// Handles one raw page message. Nothing when it is dropped: a text that is no
// request, or one without the run's key, gets no answer and one notice.
std::optional<Reply> handle_page_message(AppCore& app, std::string_view text, const MessageSource& source);

}  // namespace kiosque
