// Preloaded into the program by the end-to-end tests: records every request
// that the web engine hands to the shell's local-scheme handler, which reads
// each request's address, into the file named by KIOSQUE_PROBE_LOG.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" {

struct _WebKitURISchemeRequest;
using GetUri = const char* (*)(_WebKitURISchemeRequest*);

// Only the program itself is watched, not the web engine's helper processes.
__attribute__((constructor)) static void watch_this_process_only() { unsetenv("LD_PRELOAD"); }

// Exported, whatever the build's default visibility: it stands in for the
// web engine's function of the same name.
__attribute__((visibility("default"))) const char* webkit_uri_scheme_request_get_uri(
    _WebKitURISchemeRequest* request) {
  auto real = reinterpret_cast<GetUri>(dlsym(RTLD_NEXT, "webkit_uri_scheme_request_get_uri"));
  const char* uri = real(request);
  if (const char* log = std::getenv("KIOSQUE_PROBE_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", uri != nullptr ? uri : "");
      std::fclose(file);
    }
  }
  return uri;
}

}  // extern "C"
