#include "src/context/semantic_version.h"

#include <gtest/gtest.h>

#include <string>

namespace orvelane {
namespace {

struct Accepted {
  const char* text;
  SemanticVersion version;
};

TEST(SemanticVersion, AcceptsTheGrammar) {
  const Accepted cases[] = {
      {"0.5.0", {0, 5, 0, "", ""}},
      {"1.2.3", {1, 2, 3, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},  // leading zeros are fine in build metadata
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& [text, version] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_semantic_version(text), version);
  }
}

TEST(SemanticVersion, RefusesWhatTheGrammarDoesNot) {
  const char* cases[] = {
      "",                          // empty
      "1",                         // no minor
      "1.2",                       // no patch
      "1..3",                      // empty minor
      "a.2.3",                     // non-numeric major
      "1.b.3",                     // non-numeric minor
      "01.2.3",                    // leading zero
      "1.02.3",                    // leading zero
      "1.2.03",                    // leading zero
      "18446744073709551616.0.0",  // beyond 64 bits
      "1.2.3-",                    // empty pre-release
      "1.2.3-alpha..1",            // empty pre-release identifier
      "1.2.3-01",                  // numeric pre-release identifier with a leading zero
      "1.2.3-al$pha",              // bad character
      "1.2.3+",                    // empty build
      "1.2.3+a..b",                // empty build identifier
      "1.2.3 ",                    // something left over
      " 1.2.3",                    // leading blank
      "1.2.3.4",                   // a fourth part
      "v1.2.3",                    // a prefix
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parse_semantic_version(text), SemanticVersionError);
  }
}

TEST(SemanticVersion, DiagnosticsNameThePartAndShowWholeCharacters) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"1.02.3", "invalid leading zero in the minor version number"},
      {"é.1.2", "unexpected character 'é' at position 0 while parsing the major version number"},
      {"1.2.3-a€", "unexpected character '€' at position 7 after the version"},
      {"1\xc3.2.3", "unexpected character '\\xC3' at position 1 after the major version number, expected '.'"},
      {"1.2.3\n", "unexpected character '\\n' at position 5 after the version"},
      {"1.2.3+\x1b", "empty identifier segment in the build metadata (unexpected character '\\u{1b}' at position 6)"},
      // An override would turn the rest of the line around.
      {"1.2.3\u202e-a", "unexpected character '\\u{202e}' at position 5 after the version"},
      // A zero byte does not cut the message short.
      {std::string("1.2.3\0x", 7), "unexpected character '\\0' at position 5 after the version"},
      {std::string("1.\0.3", 5), "unexpected character '\\0' at position 2 while parsing the minor version number"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    try {
      parse_semantic_version(text);
      ADD_FAILURE() << "accepted";
    } catch (const SemanticVersionError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

}  // namespace
}  // namespace orvelane
