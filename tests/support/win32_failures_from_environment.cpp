// Linked only into test builds of the program: before the program's entry
// runs, makes Windows calls fail as ORVELANE_TEST_WIN32_FAIL asks, a list of
// "Call=error" pairs separated by commas ("CreateThread=8").
#include <cstdlib>
#include <string>
#include <string_view>

#include "win32/testing.h"

namespace {

struct FailuresFromEnvironment {
  FailuresFromEnvironment() {
    const char* value = std::getenv("ORVELANE_TEST_WIN32_FAIL");
    if (value == nullptr) return;
    std::string_view list(value);
    while (!list.empty()) {
      std::string_view item = list.substr(0, list.find(','));
      list.remove_prefix(std::min(list.size(), item.size() + 1));
      std::size_t equals = item.find('=');
      if (equals == std::string_view::npos) continue;
      win32::testing::fail(item.substr(0, equals), static_cast<DWORD>(std::stoul(std::string(item.substr(equals + 1)))));
    }
  }
};

const FailuresFromEnvironment failures;

}  // namespace
