/*
 * Thread-local storage holds each thread's record and system id, so the current_ functions answer
 * for the caller alone, without a lock.
 */
#include "threads.h"

#include <atomic>

#include "process.h"

namespace runtime::threads {
namespace {
std::atomic<std::uint64_t> counter{0};
thread_local std::shared_ptr<const ThreadRecord> current;
thread_local std::uint32_t current_id = 0;
}  // namespace

// fetch_add returns the old value: 0 + 1 makes the first number 1, which leaves 0 for
// current_number to give on an unregistered thread.
std::uint64_t next_thread_number() { return counter.fetch_add(1, std::memory_order_relaxed) + 1; }

std::shared_ptr<const ThreadRecord> make_record(std::string name) {
  return std::make_shared<const ThreadRecord>(ThreadRecord{std::move(name), next_thread_number()});
}

void set_current(std::shared_ptr<const ThreadRecord> record, std::uint32_t system_id) {
  current = std::move(record);
  current_id = system_id;
  // The name points into the record that `current` now keeps alive; `record` was emptied by the
  // move.
  runtime::note_current_thread_stack(current ? current->name.c_str() : nullptr);
}

std::string current_name() {
  return current && !current->name.empty() ? current->name : std::string("<unnamed>");
}

std::uint64_t current_number() { return current ? current->number : 0; }

std::uint32_t current_system_id() { return current_id; }

}  // namespace runtime::threads
