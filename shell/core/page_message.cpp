#include "page_message.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "address.h"

namespace kiosque {
namespace {

// A reader of JSON text (RFC 8259) that holds no more than one bit for each
// level of nesting.
class Reader {
 public:
  explicit Reader(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

  // The members of an object, each handed to `member(key)`, which must read
  // the member's value.
  template <class F>
  bool object(F&& member) {
    if (!take('{')) return false;
    if (take('}')) return true;
    std::string key;
    do {
      key.clear();
      if (!string(&key) || !take(':') || !member(key)) return false;
    } while (take(','));
    return take('}');
  }

  // A string, decoded into `out` unless that is null.
  bool string(std::string* out) {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      std::size_t start = at_;
      while (at_ < text_.size() && plain(text_[at_])) ++at_;
      if (out != nullptr) out->append(text_, start, at_ - start);
      if (at_ == text_.size()) return false;
      auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte == '"') {
        ++at_;
        return true;
      }
      if (byte != '\\' || !escape(out)) return false;  // a control character, or a bad escape
    }
    return false;
  }

  // Any value, checked and not built; `depth` is how deeply it nests.
  bool skip(std::size_t& depth) {
    std::vector<bool> open;  // true for an object, false for an array
    depth = 0;
    for (;;) {
      // A value starts here.
      space();
      if (at_ < text_.size() && (text_[at_] == '{' || text_[at_] == '[')) {
        bool is_object = text_[at_++] == '{';
        open.push_back(is_object);
        if (open.size() > depth) depth = open.size();
        if (take(is_object ? '}' : ']')) {
          open.pop_back();
        } else {
          if (is_object && !(string(nullptr) && take(':'))) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // After a value: the next member or element, or the end of those that hold it.
      for (;;) {
        if (open.empty()) return true;
        if (take(',')) {
          if (open.back() && !(string(nullptr) && take(':'))) return false;
          break;
        }
        if (!take(open.back() ? '}' : ']')) return false;
        open.pop_back();
      }
    }
  }

  // Skips white space; true when it is all that is left.
  bool at_end() {
    space();
    return at_ == text_.size();
  }

  // The next character, after white space, if it is `c`.
  bool next_is(char c) {
    space();
    return at_ < text_.size() && text_[at_] == c;
  }

  // Where the next value starts, after white space.
  std::size_t value_start() {
    space();
    return at_;
  }
  std::size_t position() const { return at_; }

 private:
  // The text is known to be well-formed UTF-8: bytes of other characters
  // are taken as they are.
  static bool plain(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\'; }

  void space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool take(char c) {
    if (!next_is(c)) return false;
    ++at_;
    return true;
  }

  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool digits() {
    std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  // A number is checked for its form only: its value is never needed here.
  bool number() {
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }

  bool scalar() {
    if (at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '"':
        return string(nullptr);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  static void append_utf8(std::string* out, std::uint32_t code) {
    if (out == nullptr) return;
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // Four hex digits after "\u".
  std::optional<std::uint32_t> hex4(std::size_t from) const {
    if (from + 4 > text_.size()) return std::nullopt;
    std::uint32_t code = 0;
    for (std::size_t i = from; i < from + 4; ++i) {
      char c = text_[i];
      std::uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      code = code << 4 | digit;
    }
    return code;
  }

  bool escape(std::string* out) {
    if (at_ + 1 >= text_.size()) return false;
    char kind = text_[at_ + 1];
    at_ += 2;
    // The escapes of one character, and what each stands for.
    constexpr std::string_view kEscaped = "\"\\/bfnrt";
    constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
    if (std::size_t found = kEscaped.find(kind); found != std::string_view::npos) {
      append_utf8(out, static_cast<unsigned char>(kMeant[found]));
      return true;
    }
    if (kind != 'u') return false;
    std::optional<std::uint32_t> code = hex4(at_);
    if (!code) return false;
    at_ += 4;
    if (*code >= 0xD800 && *code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
      std::optional<std::uint32_t> low = hex4(at_ + 2);
      if (!low) return false;
      if (*low >= 0xDC00 && *low < 0xE000) {
        at_ += 6;
        append_utf8(out, 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
        return true;
      }
    }
    // A surrogate without its other half stands for no character.
    append_utf8(out, *code >= 0xD800 && *code < 0xE000 ? 0xFFFD : *code);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// A member's value when it is a string; any other value is read and counts as
// none.
bool optional_string(Reader& reader, std::optional<std::string>& out) {
  if (reader.next_is('"')) {
    out.emplace();
    return reader.string(&*out);
  }
  out.reset();
  std::size_t depth;
  return reader.skip(depth);
}

// The value that starts here, checked and measured; its text and depth.
bool measured(Reader& reader, std::string_view text, std::string_view& out, std::size_t& depth) {
  std::size_t start = reader.value_start();
  if (!reader.skip(depth)) return false;
  out = text.substr(start, reader.position() - start);
  return true;
}

// "options": only its "headers" object counts, and that stays text.
bool options(Reader& reader, std::string_view text, PageHeaders& out) {
  out = {};
  std::size_t depth;
  if (!reader.next_is('{')) return reader.skip(depth);
  return reader.object([&](const std::string& key) {
    if (key != "headers") return reader.skip(depth);
    out = {};
    if (!reader.next_is('{')) return reader.skip(depth);
    return measured(reader, text, out.text, depth);
  });
}

// The fields of a request as they stand in the message: the command still
// text, so that nothing but the key is built before the key is checked.
struct MessageFields {
  std::string_view command;  // a JSON string, quotes and all
  std::optional<std::string> invokeKey;
  PageHeaders headers;
  PagePayload payload;
};

std::optional<MessageFields> read_message(std::string_view text) {
  // Well-formed UTF-8 throughout (no zero byte either, which JSON never has
  // outside strings, nor raw inside them).
  if (!g_utf8_validate_len(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  Reader reader(text);
  if (!reader.next_is('{')) return std::nullopt;
  MessageFields fields;
  bool command_is_text = false;
  bool read = reader.object([&](const std::string& key) {
    std::size_t depth;
    if (key == "cmd") {
      command_is_text = reader.next_is('"');
      return measured(reader, text, fields.command, depth);
    }
    if (key == "invokeKey") return optional_string(reader, fields.invokeKey);
    if (key == "options") return options(reader, text, fields.headers);
    if (key == "payload") return measured(reader, text, fields.payload.text, fields.payload.depth);
    return reader.skip(depth);
  });
  if (!read || !reader.at_end() || !command_is_text) return std::nullopt;
  return fields;
}

PageRequest build_request(MessageFields&& fields) {
  PageRequest request;
  Reader(fields.command).string(&request.command);
  request.invokeKey = std::move(fields.invokeKey);
  request.headers = fields.headers;
  request.payload = fields.payload;
  return request;
}

}  // namespace

std::optional<PageRequest> decode_page_message(std::string_view text) {
  std::optional<MessageFields> fields = read_message(text);
  if (!fields) return std::nullopt;
  return build_request(std::move(*fields));
}

std::optional<std::string> PageHeaders::find(std::string_view name) const {
  if (text.empty()) return std::nullopt;
  // Where the last value of each spelling of the name starts; nothing once a
  // value that is no text came last. Only the spellings of this one name are
  // kept, and each only once.
  std::map<std::string, std::optional<std::size_t>> spellings;
  Reader reader(text);
  bool read = reader.object([&](const std::string& member) {
    std::size_t depth;
    if (!same_name(member, name)) return reader.skip(depth);
    bool is_text = reader.next_is('"');
    spellings.insert_or_assign(member, is_text ? std::optional(reader.position()) : std::nullopt);
    return is_text ? reader.string(nullptr) : reader.skip(depth);
  });
  if (!read) return std::nullopt;
  for (const auto& [spelling, start] : spellings) {
    if (!start) continue;
    std::string value;
    Reader(text, *start).string(&value);
    return value;
  }
  return std::nullopt;
}

std::optional<Reply> handle_page_message(AppCore& app, std::string_view text, const MessageSource& source) {
  std::optional<MessageFields> fields = read_message(text);
  if (!fields) {
    std::fputs("kiosque: a page message that is not a request of the page bridge was dropped\n", stderr);
    return std::nullopt;
  }
  if (!carries_invoke_key(app, fields->headers, fields->invokeKey)) return std::nullopt;
  PageRequest request = build_request(std::move(*fields));
  request.pageUrl = source.pageUrl;
  request.windowLabel = source.windowLabel;
  request.webviewLabel = source.webviewLabel;
  return answer_page_request(app, request);
}

}  // namespace kiosque
