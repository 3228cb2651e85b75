#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include <windows.h>

// Like the real call, this cannot fail: getrandom blocks until the kernel's
// generator is ready and is only interrupted by signals, which we retry.
extern "C" BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T length) {
  while (length > 0) {
    ssize_t got = getrandom(data, length, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    data += got;
    length -= static_cast<SIZE_T>(got);
  }
  return TRUE;
}
