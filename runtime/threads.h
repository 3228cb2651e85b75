// The run time's record of the threads that it knows: a name for reports and a
// number unique within the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace runtime::threads {

struct ThreadRecord {
  std::string name;  // kept whole, even where the system shortens thread names
  std::uint64_t number = 0;
};

// A new thread number: 1 for the first, then 2, 3, ...
std::uint64_t next_thread_number();

// A record under `name` with a new number, to be shared between the thread
// that starts another and the thread itself.
std::shared_ptr<const ThreadRecord> make_record(std::string name);

// Registers the calling thread under this record, with the system's id for
// it, and notes its stack, so that an overflow of that stack is reported under
// the record's name.
void set_current(std::shared_ptr<const ThreadRecord> record, std::uint32_t system_id);

// The calling thread's name for reports; "<unnamed>" when it has none.
std::string current_name();
std::uint64_t current_number();
std::uint32_t current_system_id();

}  // namespace runtime::threads
