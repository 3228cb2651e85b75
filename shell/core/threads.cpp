/*
 * Numbers threads from one shared atomic counter and keeps each thread's record in thread-local
 * storage, so reading it needs no lock.
 */
#include "threads.h"

#include <atomic>

namespace kiosque::threads {
namespace {
std::atomic<std::uint64_t> counter{0};
thread_local ThreadRecord current;
}  // namespace

// Relaxed order suffices: only uniqueness matters.
std::uint64_t next_thread_number() { return counter.fetch_add(1, std::memory_order_relaxed) + 1; }

void set_current(ThreadRecord record) { current = std::move(record); }

std::string current_name() { return current.name.empty() ? std::string("<unnamed>") : current.name; }

std::uint64_t current_number() { return current.number; }

}  // namespace kiosque::threads
