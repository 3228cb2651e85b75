#include "process_prng.h"

#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE, SIZE_T);

// bcryptprimitives.dll exports ProcessPrng from Windows 10 on. It is looked up
// in the system folder only, once; where the system lacks it, BCryptGenRandom
// serves.
ProcessPrngFunction system_process_prng() {
  static const ProcessPrngFunction found = [] {
    HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return ProcessPrngFunction{nullptr};
    return reinterpret_cast<ProcessPrngFunction>(reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
  }();
  return found;
}

}  // namespace

extern "C" BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T length) {
  if (ProcessPrngFunction system = system_process_prng()) return system(data, length);
  while (length > 0) {
    ULONG chunk = static_cast<ULONG>(std::min<SIZE_T>(length, std::numeric_limits<ULONG>::max()));
    // Like ProcessPrng, this never hands back bytes that did not come from the
    // system's generator: a generator that refuses ends the process.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, data, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) std::abort();
    data += chunk;
    length -= chunk;
  }
  return TRUE;
}
