#include "src/context/semantic_version.h"

#include <gtest/gtest.h>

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

TEST(SemanticVersion, DiagnosticNamesThePart) {
  try {
    parse_semantic_version("1.02.3");
    FAIL() << "accepted";
  } catch (const SemanticVersionError& error) {
    EXPECT_STREQ(error.what(), "invalid leading zero in the minor version number");
  }
}

}  // namespace
}  // namespace orvelane
