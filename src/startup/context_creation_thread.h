// The short-lived thread on which the application context is built, and the
// slot through which the context comes back to main.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include <windows.h>

#include "runtime/threads.h"
#include "src/context/application_context.h"

namespace orvelane {

// The thread's description, and its name in reports: 32 characters.
inline constexpr std::string_view kContextThreadName = "kiosque builds generated context";
inline constexpr SIZE_T kContextThreadStackSize = 0x800000;  // 8 MiB, reserved
inline constexpr std::string_view kThreadSpawnFailure = "unable to create thread with 8MiB stack";
inline constexpr std::string_view kThreadJoinFailure = "failed to join on thread: ";
inline constexpr std::string_view kUnexpectedTermination = "threads should not terminate unexpectedly";
inline constexpr std::string_view kContextCreationFailureLine =
    "the kiosque generated context stopped with a fatal error while it was being created\n";

// The payload of the fatal stop that ended the context creation.
struct ContextFailure {
  std::exception_ptr payload;
};

// What the context-creation thread leaves for main. Main and the thread each
// hold a reference; the thread stores the result once, then drops its
// reference with release ordering, and main checks with acquire ordering that
// it holds the only reference before it takes the result.
class ContextResultSlot {
 public:
  using Result = std::variant<std::monostate, ApplicationContext, ContextFailure>;

  class Reference {
   public:
    Reference() = default;
    Reference(Reference&& other) noexcept;
    Reference& operator=(Reference&& other) noexcept;
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    ~Reference() { release(); }

    // A second reference to the same slot.
    Reference share() const;
    // Drops this reference; the last one frees the slot.
    void release() noexcept;
    bool is_only_reference() const;
    explicit operator bool() const { return slot_ != nullptr; }

    void store(Result result) const;
    // The result, leaving nothing in the slot.
    Result take() const;

   private:
    friend class ContextResultSlot;
    explicit Reference(ContextResultSlot* slot) : slot_(slot) {}
    ContextResultSlot* slot_ = nullptr;
  };

  // A new slot holding nothing, and its first reference.
  static Reference make();

 private:
  ContextResultSlot() = default;
  std::atomic<std::size_t> references_{1};
  Result result_;
};

// What the thread runs: the program's is context_thread_entry; tests hand in
// others to look at the thread from inside.
using ContextBuilder = ApplicationContext (*)(EmbeddedAssetTable table);

// The only caller of build_application_context.
ApplicationContext context_thread_entry(EmbeddedAssetTable table);

// The thread's work item: all that main hands over.
struct ContextWork {
  EmbeddedAssetTable table;
  ContextResultSlot::Reference slot;
  ContextBuilder build = context_thread_entry;
};

// The thread's body: builds the context inside a catch-all, so that a fatal
// stop ends at the thread's edge, stores the context or the failure in the
// slot and drops the thread's reference.
void run_context_closure(ContextWork work);

// Owns a thread handle: closed once, on every path.
class ThreadHandle {
 public:
  explicit ThreadHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ThreadHandle(ThreadHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ThreadHandle& operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~ThreadHandle() { close(); }
  HANDLE get() const { return handle_; }
  void close() noexcept;

 private:
  HANDLE handle_;
};

class ContextCreationThread {
 public:
  // Starts the thread, with a stack of 8 MiB of reserved address space. When
  // the system refuses, a fatal stop: "unable to create thread with 8MiB
  // stack: " and the system error's diagnostic text.
  static ContextCreationThread spawn(EmbeddedAssetTable table, ContextBuilder build = context_thread_entry);

  // Waits for the thread's end, closes its handle and returns the context.
  // A failed wait is a fatal stop ("failed to join on thread: ..."). A failed
  // creation does not return: after its own report, the context-creation
  // failure line goes to standard error and the process ends with 101.
  ApplicationContext join() &&;

  ContextCreationThread(ContextCreationThread&&) noexcept = default;

 private:
  ContextCreationThread() = default;
  ThreadHandle handle_;
  std::shared_ptr<const runtime::threads::ThreadRecord> record_;
  ContextResultSlot::Reference slot_;
};

// Builds the application context on the context-creation thread, waits for it
// and returns the context by value. Does not return on failure.
ApplicationContext create_context_on_thread(EmbeddedAssetTable table, ContextBuilder build = context_thread_entry);

}  // namespace orvelane
