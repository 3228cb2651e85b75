#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include <windows.h>

#include "win32/testing.h"

namespace {

// Windows reserves stacks in units of its allocation granularity; a program
// that names no size gets the reservation of its header, 1 MiB here.
constexpr SIZE_T kAllocationGranularity = 64 * 1024;
constexpr SIZE_T kDefaultReservation = 1024 * 1024;
// The pseudo-handle of the calling thread, as GetCurrentThread returns it.
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(~std::uintptr_t{1});

struct ThreadObject {
  pthread_t thread{};
  std::mutex lock;  // held while the thread is reaped
  bool joined = false;
};

// Handles given out and not yet closed, so that a stale or made-up handle is
// refused rather than followed.
struct Registry {
  std::mutex lock;
  std::unordered_set<ThreadObject*> objects;
};
Registry& registry() {
  static Registry instance;
  return instance;
}

struct StartBlock {
  LPTHREAD_START_ROUTINE routine;
  LPVOID parameter;
  std::atomic<DWORD> threadId{0};
};

DWORD current_thread_id() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

void* thread_main(void* argument) {
  std::shared_ptr<StartBlock> start = std::move(*static_cast<std::shared_ptr<StartBlock>*>(argument));
  delete static_cast<std::shared_ptr<StartBlock>*>(argument);
  LPTHREAD_START_ROUTINE routine = start->routine;
  LPVOID parameter = start->parameter;
  start->threadId.store(current_thread_id());
  start->threadId.notify_all();
  start.reset();
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(routine(parameter)));
}

SIZE_T round_up(SIZE_T value, SIZE_T unit) { return (value + unit - 1) / unit * unit; }

// The address space to set aside for a new thread's stack.
SIZE_T stack_reservation(SIZE_T size, DWORD flags) {
  SIZE_T reservation = kDefaultReservation;
  if ((flags & STACK_SIZE_PARAM_IS_A_RESERVATION) != 0) {
    if (size != 0) reservation = round_up(size, kAllocationGranularity);
  } else if (size > kDefaultReservation) {
    // A commit size beyond the default reservation: the reservation grows to
    // hold it, in whole megabytes.
    reservation = round_up(size, kDefaultReservation);
  }
  return std::max<SIZE_T>(reservation, PTHREAD_STACK_MIN);
}

DWORD error_from_errno(int error) {
  switch (error) {
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPERM: return ERROR_ACCESS_DENIED;
    default: return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// Under the registry's lock: the object behind a handle, or null.
ThreadObject* find_locked(HANDLE handle) {
  auto* object = static_cast<ThreadObject*>(handle);
  return registry().objects.contains(object) ? object : nullptr;
}

// The calling thread's stack guarantee: an alternate signal stack on which a
// handler can still run once the thread's own stack is exhausted.
struct StackGuarantee {
  ULONG size = 0;
  void* mapping = nullptr;
  std::size_t mappingLength = 0;

  ~StackGuarantee() { release(); }
  void release() {
    if (mapping == nullptr) return;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
        current.ss_sp >= mapping && static_cast<char*>(current.ss_sp) < static_cast<char*>(mapping) + mappingLength) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      ::sigaltstack(&off, nullptr);
    }
    ::munmap(mapping, mappingLength);
    mapping = nullptr;
  }
};
thread_local StackGuarantee guarantee;

}  // namespace

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                                      LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  if (win32::detail::injected_failure("CreateThread")) return nullptr;
  if (startAddress == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Suspended creation and the other flags are not offered.
  if ((creationFlags & ~STACK_SIZE_PARAM_IS_A_RESERVATION) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  pthread_attr_t attributes;
  if (int error = ::pthread_attr_init(&attributes); error != 0) {
    SetLastError(error_from_errno(error));
    return nullptr;
  }
  // The stack is mapped at once but only touched pages are backed by memory:
  // a reservation, as on Windows.
  int error = ::pthread_attr_setstacksize(&attributes, stack_reservation(stackSize, creationFlags));
  auto object = std::make_unique<ThreadObject>();
  auto start = std::make_shared<StartBlock>();
  start->routine = startAddress;
  start->parameter = parameter;
  if (error == 0) {
    auto* handed = new std::shared_ptr<StartBlock>(start);
    error = ::pthread_create(&object->thread, &attributes, thread_main, handed);
    if (error != 0) delete handed;
  }
  ::pthread_attr_destroy(&attributes);
  if (error != 0) {
    SetLastError(error_from_errno(error));
    return nullptr;
  }
  if (threadId != nullptr) {
    start->threadId.wait(0);
    *threadId = start->threadId.load();
  }
  std::lock_guard lock(registry().lock);
  registry().objects.insert(object.get());
  return object.release();
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (win32::detail::injected_failure("WaitForSingleObject")) return WAIT_FAILED;
  ThreadObject* object = nullptr;
  {
    std::lock_guard lock(registry().lock);
    object = find_locked(handle);
  }
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // A thread is signalled once it has ended; reaping it here means that it is
  // gone from the process when the wait returns.
  std::lock_guard lock(object->lock);
  if (object->joined) return WAIT_OBJECT_0;
  int error = 0;
  if (milliseconds == INFINITE) {
    error = ::pthread_join(object->thread, nullptr);
  } else if (milliseconds == 0) {
    error = ::pthread_tryjoin_np(object->thread, nullptr);
  } else {
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    error = ::pthread_timedjoin_np(object->thread, nullptr, &deadline);
  }
  if (error == EBUSY || error == ETIMEDOUT) return WAIT_TIMEOUT;
  if (error != 0) {
    SetLastError(error == EDEADLK ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  object->joined = true;
  return WAIT_OBJECT_0;
}

extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
  if (win32::detail::injected_failure("CloseHandle")) return FALSE;
  if (handle == kCurrentThread) return TRUE;  // a pseudo-handle needs no closing
  ThreadObject* object = nullptr;
  {
    std::lock_guard lock(registry().lock);
    object = find_locked(handle);
    if (object != nullptr) registry().objects.erase(object);
  }
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    // A thread that still runs goes on without its handle.
    std::lock_guard lock(object->lock);
    if (!object->joined) ::pthread_detach(object->thread);
  }
  delete object;
  return TRUE;
}

extern "C" HANDLE WINAPI GetCurrentThread() { return kCurrentThread; }

extern "C" DWORD WINAPI GetCurrentThreadId() { return current_thread_id(); }

extern "C" BOOL WINAPI SetThreadStackGuarantee(PULONG stackSizeInBytes) {
  if (win32::detail::injected_failure("SetThreadStackGuarantee")) return FALSE;
  if (stackSizeInBytes == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONG requested = *stackSizeInBytes;
  ULONG previous = guarantee.size;
  if (requested > guarantee.size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t length = round_up(std::max<std::size_t>(requested, MINSIGSTKSZ), page);
    stack_t current{};
    ::sigaltstack(nullptr, &current);
    bool enough = (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= length;
    if (!enough) {
      // One inaccessible page below the stack, so that a handler that runs out
      // of it faults instead of writing over other memory.
      void* mapping = ::mmap(nullptr, length + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                             -1, 0);
      if (mapping == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
      }
      ::mprotect(mapping, page, PROT_NONE);
      stack_t alternate{};
      alternate.ss_sp = static_cast<char*>(mapping) + page;
      alternate.ss_size = length;
      if (::sigaltstack(&alternate, nullptr) != 0) {
        int error = errno;
        ::munmap(mapping, length + page);
        SetLastError(error == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      guarantee.release();
      guarantee.mapping = mapping;
      guarantee.mappingLength = length + page;
    }
    guarantee.size = requested;
  }
  *stackSizeInBytes = previous;
  return TRUE;
}

// Exported through GetProcAddress only (see kernel32_exports.cpp).
extern "C" HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description) {
  if (win32::detail::injected_failure("SetThreadDescription")) return HRESULT_FROM_WIN32(GetLastError());
  if (description == nullptr) return E_INVALIDARG;
  std::string text;
  for (const WCHAR* at = description; *at != L'\0'; ++at) {
    auto point = static_cast<std::uint32_t>(*at);
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) point = 0xFFFD;
    if (point < 0x80) {
      text += static_cast<char>(point);
    } else if (point < 0x800) {
      text += static_cast<char>(0xC0 | (point >> 6));
      text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      text += static_cast<char>(0xE0 | (point >> 12));
      text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (point >> 18));
      text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  // Linux keeps 15 bytes of a thread's name; cut at a character boundary.
  std::size_t cut = std::min<std::size_t>(text.size(), 15);
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);

  int error = 0;
  if (thread == kCurrentThread) {
    error = ::pthread_setname_np(::pthread_self(), text.c_str());
  } else {
    std::lock_guard lock(registry().lock);
    ThreadObject* object = find_locked(thread);
    if (object == nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    std::lock_guard reaping(object->lock);
    if (object->joined) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    error = ::pthread_setname_np(object->thread, text.c_str());
  }
  return error == 0 ? S_OK : HRESULT_FROM_WIN32(error_from_errno(error));
}

namespace win32::testing {

int open_thread_handles() {
  std::lock_guard lock(registry().lock);
  return static_cast<int>(registry().objects.size());
}

}  // namespace win32::testing
