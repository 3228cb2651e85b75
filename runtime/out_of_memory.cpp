// A failed allocation ends the process at once with the out-of-memory report:
// there is no unwinding through half-built records and no exit code of ours.
// AddressSanitizer brings its own allocator, which reports a failed allocation
// itself; replacing it there would only break its checks.
#ifndef __SANITIZE_ADDRESS__

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void allocation_failed(std::size_t size) {
  char line[96];
  int length = std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
  if (length > 0) {
    ssize_t ignored = ::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    (void)ignored;
  }
  std::abort();
}

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  void* block = std::malloc(size);
  if (block == nullptr) allocation_failed(size);
  return block;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  auto align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);
  std::size_t rounded = (size + align - 1) / align * align;
  if (rounded == 0) rounded = align;
  void* block = std::aligned_alloc(align, rounded);
  if (block == nullptr) allocation_failed(size);
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }

#endif  // __SANITIZE_ADDRESS__
