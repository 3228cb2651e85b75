#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <windows.h>

#include "process.h"

namespace runtime {
namespace {

// What the fault handler knows of the calling thread's stack. Plain data with
// a constant initialiser, so that reading it in the handler needs nothing of
// the run time.
struct KnownStack {
  std::uintptr_t guardLow = 0;
  std::uintptr_t guardHigh = 0;
  const char* name = nullptr;
};
thread_local KnownStack known_stack;

struct sigaction previous_segv;
struct sigaction previous_bus;

void append(char* buffer, std::size_t capacity, std::size_t& length, const char* text) {
  std::size_t size = std::strlen(text);
  std::size_t room = capacity - length;
  std::memcpy(buffer + length, text, std::min(size, room));
  length += std::min(size, room);
}

// Async-signal-safe: a fixed buffer, one write.
void report_overflow(const char* name) {
  char line[512];
  std::size_t length = 0;
  append(line, sizeof line, length, "\nthread '");
  append(line, sizeof line - 64, length, name != nullptr && *name != '\0' ? name : "<unnamed>");
  append(line, sizeof line, length, "' has overflowed its stack\nfatal runtime error: stack overflow, aborting\n");
  ssize_t ignored = ::write(STDERR_FILENO, line, length);
  (void)ignored;
}

void on_fault(int signal_number, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const KnownStack& stack = known_stack;
  if (stack.guardHigh != 0 && address >= stack.guardLow && address < stack.guardHigh) {
    report_overflow(stack.name);
    std::abort();
  }
  // Not an overflow of a stack that we know: as if we had not been there.
  const struct sigaction& before = signal_number == SIGSEGV ? previous_segv : previous_bus;
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler != nullptr) {
    before.sa_handler(signal_number);
  } else {
    // The fault happens again on return, and ends the process as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
  }
}

}  // namespace

void install_stack_overflow_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &previous_segv);
    ::sigaction(SIGBUS, &action, &previous_bus);
  });
}

void reserve_overflow_stack() {
  ULONG size = kOverflowStackReserve;
  // Without the reserve the report may be lost, but the thread runs as well.
  SetThreadStackGuarantee(&size);
}

void note_current_thread_stack(const char* name) {
  KnownStack stack;
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
    void* low = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
      ::pthread_attr_getguardsize(&attributes, &guard);
      const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      // The guard lies below the usable stack; the main thread has none of
      // its own, only the end of the room that its limit allows.
      guard = std::max(guard, page);
      const auto bottom = reinterpret_cast<std::uintptr_t>(low);
      stack.guardLow = bottom - guard;
      stack.guardHigh = bottom;
    }
    ::pthread_attr_destroy(&attributes);
  }
  stack.name = name;
  known_stack = stack;
}

}  // namespace runtime
