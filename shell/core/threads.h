// The run time's record of the threads that it started: a name for reports
// and a number unique within the process.
#pragma once

#include <cstdint>
#include <string>

namespace kiosque::threads {

struct ThreadRecord {
  std::string name;
  std::uint64_t number = 0;
};

// A new thread number: 1 for the main thread, then 2, 3, ...
std::uint64_t next_thread_number();

// Registers the calling thread under this record (name kept whole).
void set_current(ThreadRecord record);

// The calling thread's name for reports; "<unnamed>" when it has none.
std::string current_name();
std::uint64_t current_number();

}  // namespace kiosque::threads
