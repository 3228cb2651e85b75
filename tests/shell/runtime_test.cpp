/*
 * Checks how a fatal stop is reported and how it ends a program: the exact text on standard error,
 * the exit code once it leaves the entry function, and the message for an allocation that cannot
 * be met.
 */
#include "shell/core/runtime.h"

#include <gtest/gtest.h>

#include <new>

#include "shell/core/fatal_stop.h"

namespace kiosque {
namespace {

TEST(FatalStop, ReportNamesTheThreadTheLocationAndTheMessage) {
  testing::internal::CaptureStderr();
  // Taken once and passed in explicitly, so the report must show this line and column rather than
  // those of the fatal_stop call.
  std::source_location where = std::source_location::current();
  try {
    fatal_stop("the message", where);
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message(), "the message");
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report, "thread '<unnamed>' stopped at tests/shell/runtime_test.cpp:" + std::to_string(where.line()) +
                        ":" + std::to_string(where.column()) + ":\nthe message\n");
}

TEST(Runtime, AStopLeavingTheEntryGivesExitCode101) {
  testing::internal::CaptureStderr();
  int code = runtime::start([] { fatal_stop("start-up failed"); });
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  // Inside runtime::start the thread is reported as 'main', whereas the stop raised outside it
  // above is reported as '<unnamed>'.
  EXPECT_TRUE(report.starts_with("thread 'main' stopped at ")) << report;
  EXPECT_EQ(runtime::start([] {}), 0);
}

void allocate_too_much() {
  // Volatile makes the size a run-time value the compiler cannot reason about. 2^62 is
  // 4611686018427387904, the figure expected in the report.
  volatile std::size_t size = std::size_t{1} << 62;
  void* block = ::operator new(size);
  ::operator delete(block);
}

TEST(RuntimeDeathTest, FailedAllocationEndsTheProcessWithTheReport) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's allocator reports failed allocations itself";
#endif
  EXPECT_DEATH(allocate_too_much(), "memory allocation of 4611686018427387904 bytes failed");
}

}  // namespace
}  // namespace kiosque
