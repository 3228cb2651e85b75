// Prints the address that the program's window opens for a service address,
// as the context's build reads it; or the refusal on standard error, with the
// exit code 1.
#include <iostream>

#include "src/context/url.h"
#include "src/context/window_settings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " SERVICE-ADDRESS\n";
    return 2;
  }
  try {
    std::cout << orvelane::main_window_settings(argv[1], "ORVELANE").url.value << "\n";
  } catch (const orvelane::UrlError& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
