/*
 * Runs a context builder on a second thread and hands its outcome back to the caller, which blocks
 * until that thread ends. The spawning side packs the table, the builder and one of two slot
 * references into a heap record; the new thread takes that record over, runs the builder and
 * stores a context or a failure. Joining waits, checks that the thread has given up its reference,
 * then unpacks the result. The result has no lock of its own: the thread must store before it
 * releases, and main must check the count before it takes.
 */
#include "context_creation_thread.h"

#include <string>

#include "runtime/fatal_stop.h"
#include "runtime/process.h"
#include "runtime/report.h"
#include "system_error.h"
#include "wide_text.h"

namespace orvelane {

// --- ContextResultSlot ------------------------------------------------------

ContextResultSlot::Reference ContextResultSlot::make() { return Reference(new ContextResultSlot()); }

ContextResultSlot::Reference::Reference(Reference&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}

ContextResultSlot::Reference& ContextResultSlot::Reference::operator=(Reference&& other) noexcept {
  if (this != &other) {
    // Gives up the old slot before adopting the new one. Without the self-check, a self-move would
    // drop its own slot and end up empty.
    release();
    slot_ = std::exchange(other.slot_, nullptr);
  }
  return *this;
}

ContextResultSlot::Reference ContextResultSlot::Reference::share() const {
  // A new reference is made from one already held: nothing to order.
  slot_->references_.fetch_add(1, std::memory_order_relaxed);
  // The private constructor adopts the pointer without counting it, so the increment has to come
  // first.
  return Reference(slot_);
}

void ContextResultSlot::Reference::release() noexcept {
  // Clearing the pointer first makes a repeated release harmless, as when the destructor runs
  // after an explicit one.
  ContextResultSlot* slot = std::exchange(slot_, nullptr);
  if (slot == nullptr) return;
  // Release: what this holder stored is visible to whoever sees the count drop.
  if (slot->references_.fetch_sub(1, std::memory_order_release) == 1) {
    // Pairs with the other holder's release decrement, so its write to the result happens before
    // the slot is deleted.
    std::atomic_thread_fence(std::memory_order_acquire);
    delete slot;
  }
}

bool ContextResultSlot::Reference::is_only_reference() const {
  return slot_->references_.load(std::memory_order_acquire) == 1;
}

void ContextResultSlot::Reference::store(Result result) const { slot_->result_ = std::move(result); }

// A plain move would leave the variant on its old alternative; the exchange puts the empty state
// back.
ContextResultSlot::Result ContextResultSlot::Reference::take() const {
  return std::exchange(slot_->result_, Result{});
}

void ThreadHandle::close() noexcept {
  if (handle_ == nullptr) return;
  CloseHandle(handle_);
  handle_ = nullptr;
}

// --- On the context-creation thread ----------------------------------------

ApplicationContext context_thread_entry(EmbeddedAssetTable table) { return build_application_context(table); }

void run_context_closure(ContextWork work) {
  ContextResultSlot::Result result;
  try {
    result = work.build(work.table);
  } catch (...) {
    // Every failure reaches main with its report written.
    result = ContextFailure{runtime::as_fatal_stop(std::current_exception(), "the context creation failed: ")};
  }
  // Store before release: main reads a count of 1 as the sign that the result is complete.
  work.slot.store(std::move(result));
  work.slot.release();
}

namespace {

// What CreateThread hands to the new thread.
struct StartRecord {
  std::shared_ptr<const runtime::threads::ThreadRecord> thread;
  ContextWork work;
};

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

// Older systems lack SetThreadDescription; the thread then goes unnamed there.
SetThreadDescriptionFunction find_set_thread_description() {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  FARPROC found = GetProcAddress(kernel32, "SetThreadDescription");
  // A null from GetProcAddress passes through the casts as null, which the caller tests for.
  return reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void*>(found));
}

DWORD WINAPI context_thread_start(LPVOID parameter) {
  // Takes over the record that spawn lets go of, so it is freed on this thread.
  std::unique_ptr<StartRecord> start(static_cast<StartRecord*>(parameter));
  runtime::threads::set_current(start->thread, GetCurrentThreadId());
  if (SetThreadDescriptionFunction describe = find_set_thread_description()) {
    std::wstring name = to_wide(start->thread->name);
    describe(GetCurrentThread(), name.c_str());
  }
  // The work, with its slot reference, must leave the record before the reset below destroys what
  // remains there.
  ContextWork work = std::move(start->work);
  start.reset();
  ULONG guarantee = runtime::kOverflowStackReserve;
  // Without the reserve an overflow may go unreported; the thread runs as well.
  SetThreadStackGuarantee(&guarantee);
  run_context_closure(std::move(work));
  return 0;
}

}  // namespace

// --- On the main thread -----------------------------------------------------

ContextCreationThread ContextCreationThread::spawn(EmbeddedAssetTable table, ContextBuilder build) {
  std::string name(kContextThreadName);
  SIZE_T stack_size = kContextThreadStackSize;

  ContextCreationThread thread;
  thread.record_ = runtime::threads::make_record(std::move(name));
  thread.slot_ = ContextResultSlot::make();
  ContextResultSlot::Reference thread_slot = thread.slot_.share();

  auto start = std::make_unique<StartRecord>(
      StartRecord{thread.record_, ContextWork{table, std::move(thread_slot), build}});

  // The flag makes the size a reservation; without it, CreateThread would treat the 8 MiB as the
  // initial commit.
  HANDLE handle = CreateThread(nullptr, stack_size, context_thread_start, start.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) {
    // Read at once, since the cleanup below may overwrite the thread's last error.
    DWORD error = GetLastError();
    start.reset();
    // Destroying the record took the count from 2 to 1; this takes it to 0 and frees the slot.
    thread.slot_.release();
    thread.record_.reset();
    runtime::fatal_stop(std::string(kThreadSpawnFailure) + ": " + system_error_diagnostic(error));
  }
  // The new thread may already have deleted the record, so the pointer is only forgotten here, not
  // followed.
  start.release();  // the thread's now
  thread.handle_ = ThreadHandle(handle);
  return thread;
}

ApplicationContext ContextCreationThread::join() && {
  if (WaitForSingleObject(handle_.get(), INFINITE) == WAIT_FAILED) {
    DWORD error = GetLastError();
    // The handle is closed as the stop unwinds.
    runtime::fatal_stop(std::string(kThreadJoinFailure) + system_error_diagnostic(error));
  }
  handle_.close();

  // A thread that ended without reaching its release would leave the count at 2 and stop here.
  if (!slot_.is_only_reference()) runtime::fatal_stop(std::string(kUnexpectedTermination));
  ContextResultSlot::Result result = slot_.take();
  record_.reset();
  slot_.release();

  if (std::holds_alternative<ContextFailure>(result)) {
    runtime::write_stderr(kContextCreationFailureLine);
    // The failure's payload is neither shown nor released: the process ends.
    runtime::exit_process(runtime::kFailedStartExitCode);
  }
  // Still empty means that the thread let go of the slot without storing anything.
  if (!std::holds_alternative<ApplicationContext>(result)) runtime::fatal_stop(std::string(kUnexpectedTermination));
  return std::get<ApplicationContext>(std::move(result));
}

ApplicationContext create_context_on_thread(EmbeddedAssetTable table, ContextBuilder build) {
  return ContextCreationThread::spawn(table, build).join();
}

}  // namespace orvelane
