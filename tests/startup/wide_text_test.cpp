/*
 * Checks UTF-8 to wide text conversion and back.
 */
#include "src/startup/wide_text.h"

#include <gtest/gtest.h>

namespace orvelane {
namespace {

TEST(WideTextTest, RoundTripsAndReplacesInvalidText) {
  for (std::string text : {"", "kiosque builds generated context", "d\u00e9marrer \u2014 \U0001F600"}) {
    EXPECT_EQ(from_wide(to_wide(text)), text);
  }
  EXPECT_EQ(to_wide("d\u00e9j\u00e0"), L"d\u00e9j\u00e0");
  // The literal is split because a hex escape would take b as another digit.
  EXPECT_EQ(from_wide(to_wide("a\xff" "b")), "a\uFFFD" "b");
}

}  // namespace
}  // namespace orvelane
