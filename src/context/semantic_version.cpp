/*
 * Turns a version text such as 1.4.0-rc.1+7 into a SemanticVersion, or throws
 * SemanticVersionError. One Parser serves one call and walks the text once from left to right with
 * at_ as its shared cursor. Each helper starts where the last one stopped, so the order of calls
 * in parse() is the grammar itself.
 */
#include "semantic_version.h"

#include <limits>

#include "diagnostic_text.h"

namespace orvelane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::string describe(std::string_view text, std::size_t at) {
  if (at >= text.size()) return "unexpected end of input";
  return "unexpected character '" + printable_character(text, at) + "' at position " + std::to_string(at);
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  SemanticVersion parse() {
    if (text_.empty()) throw SemanticVersionError("empty string, expected a semantic version");
    SemanticVersion version;
    version.major = number("major");
    expect('.', "major");
    version.minor = number("minor");
    expect('.', "minor");
    version.patch = number("patch");
    // The pre-release part has to be tried first: '-' is also an identifier character, so in
    // 1.0.0+a-b it belongs to the metadata, whereas '+' ends a pre-release part.
    if (peek('-')) {
      ++at_;
      version.preRelease = identifiers("pre-release", true);
    }
    if (peek('+')) {
      ++at_;
      version.buildMetadata = identifiers("build metadata", false);
    }
    if (at_ != text_.size()) {
      throw SemanticVersionError(describe(text_, at_) + " after the version");
    }
    return version;
  }

 private:
  bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }

  void expect(char c, const char* after) {
    if (!peek(c)) {
      throw SemanticVersionError(describe(text_, at_) + " after the " + after +
                                 " version number, expected '" + std::string(1, c) + "'");
    }
    ++at_;
  }

  std::uint64_t number(const char* part) {
    std::size_t start = at_;
    if (start >= text_.size() || !is_digit(text_[start])) {
      throw SemanticVersionError(describe(text_, start) + " while parsing the " + part +
                                 " version number");
    }
    std::uint64_t value = 0;
    while (at_ < text_.size() && is_digit(text_[at_])) {
      auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
      // Tests for overflow before multiplying, as unsigned arithmetic would wrap silently. With
      // value 1844674407370955161, digit 5 gives a limit of 1844674407370955161 and passes; digit
      // 6 lowers the limit to 1844674407370955160 and throws.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        throw SemanticVersionError(std::string("value of the ") + part +
                                   " version number exceeds the unsigned 64-bit range");
      }
      value = value * 10 + digit;
      ++at_;
    }
    // Checked after the whole run is read, since only its length tells 0, which is accepted, from
    // 01, which is not.
    if (text_[start] == '0' && at_ - start > 1) {
      throw SemanticVersionError(std::string("invalid leading zero in the ") + part + " version number");
    }
    return value;
  }

  std::string identifiers(const char* part, bool numeric_rule) {
    std::size_t start = at_;
    while (true) {
      std::size_t begin = at_;
      bool all_digits = true;
      while (at_ < text_.size() && is_identifier_char(text_[at_])) {
        all_digits = all_digits && is_digit(text_[at_]);
        ++at_;
      }
      if (at_ == begin) {
        throw SemanticVersionError(std::string("empty identifier segment in the ") + part + " (" +
                                   describe(text_, at_) + ")");
      }
      // Applies to purely numeric pre-release identifiers: 1.0.0-01 is refused, while 1.0.0-0 and
      // 1.0.0-0a pass. Build metadata turns the rule off, so 1.0.0+01 is accepted.
      if (numeric_rule && all_digits && text_[begin] == '0' && at_ - begin > 1) {
        throw SemanticVersionError(std::string("invalid leading zero in a ") + part + " identifier");
      }
      if (!peek('.')) break;
      ++at_;
    }
    return std::string(text_.substr(start, at_ - start));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

SemanticVersion parse_semantic_version(std::string_view text) { return Parser(text).parse(); }

}  // namespace orvelane
