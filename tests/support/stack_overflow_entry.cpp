// A test-only entry on the program's own run time: overflows the stack of the
// thread named by its argument, "main" or "context", so that the report can
// be checked as a person would see it.
#include <cstring>
#include <stdexcept>

#include "runtime/process.h"
#include "src/startup/context_creation_thread.h"
#include "tests/support/endless_recursion.h"

namespace {

orvelane::ApplicationContext overflow_while_building(orvelane::EmbeddedAssetTable) {
  test_support::recurse_without_end(0);
  throw std::logic_error("unreachable");
}

bool on_context_thread = false;

void entry() {
  if (on_context_thread) {
    orvelane::create_context_on_thread(orvelane::EmbeddedAssetTable{}, overflow_while_building);
  } else {
    test_support::recurse_without_end(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  on_context_thread = argc > 1 && std::strcmp(argv[1], "context") == 0;
  return runtime::start(entry);
}
