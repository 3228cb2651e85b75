// The byte layout of one input of the page-request fuzz target, shared by the
// target and by the driver that generates inputs.
//
//   one byte of flags, then texts, each a length byte and that many bytes (cut
//   short at the end of the input): the command, the page's address, the
//   window label, the web-view label, the key text for the modes that carry
//   one, then header names and values in turn until the input ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kiosque::fuzz {

// How the request carries its invoke key.
enum class KeyMode : std::uint8_t {
  rightHeader = 0,  // the run's key in the invoke-key header
  rightField = 1,   // the run's key in the key field, no header
  givenHeader = 2,  // the input's key text in the header
  none = 3,         // no key at all
};

struct FuzzInput {
  KeyMode keyMode = KeyMode::rightHeader;
  bool rightFieldToo = false;  // the run's key in the field as well
  std::string command;
  std::string pageUrl;
  std::string windowLabel;
  std::string webviewLabel;
  std::string keyText;
  std::vector<std::pair<std::string, std::string>> headers;
};

inline FuzzInput decode_input(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  auto text = [&] {
    if (at >= size) return std::string();
    std::size_t length = data[at++];
    if (length > size - at) length = size - at;
    std::string result(reinterpret_cast<const char*>(data + at), length);
    at += length;
    return result;
  };
  FuzzInput input;
  std::uint8_t flags = size > 0 ? data[at++] : 0;
  input.keyMode = static_cast<KeyMode>(flags & 3);
  input.rightFieldToo = (flags & 4) != 0;
  input.command = text();
  input.pageUrl = text();
  input.windowLabel = text();
  input.webviewLabel = text();
  input.keyText = text();
  while (at < size) {
    std::string name = text();
    input.headers.emplace_back(std::move(name), text());
  }
  return input;
}

inline std::vector<std::uint8_t> encode_input(const FuzzInput& input) {
  std::vector<std::uint8_t> bytes;
  bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(input.keyMode) | (input.rightFieldToo ? 4 : 0)));
  auto text = [&](const std::string& value) {
    std::size_t length = value.size() > 255 ? 255 : value.size();
    bytes.push_back(static_cast<std::uint8_t>(length));
    bytes.insert(bytes.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(length));
  };
  for (const std::string* value :
       {&input.command, &input.pageUrl, &input.windowLabel, &input.webviewLabel, &input.keyText}) {
    text(*value);
  }
  for (const auto& [name, value] : input.headers) {
    text(name);
    text(value);
  }
  return bytes;
}

}  // namespace kiosque::fuzz
