// The layout of one input of the page-request fuzz target, shared by the
// target and by the driver that generates inputs: lines of text.
//
//   the page's address \n the window label \n the web-view label \n the raw
//   message text, to the end of the input
//
// In the message text, every "@KEY@" stands for the run's invoke key, which an
// input cannot know.
#pragma once

#include <string>
#include <string_view>

namespace kiosque::fuzz {

inline constexpr std::string_view kKeyMark = "@KEY@";

struct FuzzInput {
  std::string pageUrl;
  std::string windowLabel;
  std::string webviewLabel;
  std::string message;
};

inline FuzzInput decode_input(std::string_view data) {
  auto line = [&] {
    std::size_t end = data.find('\n');
    std::string text(data.substr(0, end));
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
    return text;
  };
  FuzzInput input;
  input.pageUrl = line();
  input.windowLabel = line();
  input.webviewLabel = line();
  input.message = std::string(data);
  return input;
}

inline std::string encode_input(const FuzzInput& input) {
  return input.pageUrl + '\n' + input.windowLabel + '\n' + input.webviewLabel + '\n' + input.message;
}

inline std::string with_key(std::string_view message, std::string_view key) {
  std::string text;
  for (std::size_t at = message.find(kKeyMark); at != std::string_view::npos; at = message.find(kKeyMark)) {
    text.append(message.substr(0, at)).append(key);
    message.remove_prefix(at + kKeyMark.size());
  }
  return text.append(message);
}

}  // namespace kiosque::fuzz
