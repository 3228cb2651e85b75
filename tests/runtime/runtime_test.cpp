#include "runtime/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "runtime/early_start.h"
#include "runtime/fatal_stop.h"

namespace runtime {
namespace {

TEST(FatalStop, ReportNamesTheThreadTheLocationAndTheMessage) {
  testing::internal::CaptureStderr();
  std::source_location where = std::source_location::current();
  try {
    fatal_stop("the message", where);
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message(), "the message");
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report, "thread '<unnamed>' stopped at tests/runtime/runtime_test.cpp:" + std::to_string(where.line()) +
                        ":" + std::to_string(where.column()) + ":\nthe message\n");
}

TEST(Runtime, AStopLeavingTheEntryGivesExitCode101) {
  testing::internal::CaptureStderr();
  int code = start([] { fatal_stop("start-up failed"); });
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_TRUE(report.starts_with("thread 'main' stopped at ")) << report;
  EXPECT_EQ(start([] {}), 0);
}

TEST(Runtime, AnyExceptionLeavingTheEntryIsReportedAndGives101) {
  struct Case {
    void (*entry)();
    std::string message;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("the shell's state broke"); },
       "the program stopped on an exception that nothing caught: the shell's state broke"},
      {[] { throw 7; }, "the program stopped on an exception that nothing caught: an unknown exception"},
  };
  for (const Case& item : cases) {
    testing::internal::CaptureStderr();
    int code = start(item.entry);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 101);
    EXPECT_TRUE(report.starts_with("thread 'main' stopped at ")) << report;
    EXPECT_TRUE(report.ends_with(":\n" + item.message + "\n")) << report;
  }
}

std::string fd_target(int fd) {
  char target[PATH_MAX];
  ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Without this, the first file the program opens would become its standard
// error, and reports would be written into it.
TEST(EarlyStartDeathTest, ClosedStandardStreamsAreOpenedOnDevNull) {
  EXPECT_EXIT(
      {
        std::string output = fd_target(STDOUT_FILENO);
        ::close(STDIN_FILENO);
        ::close(STDERR_FILENO);
        early_start();
        bool fine = fd_target(STDIN_FILENO) == "/dev/null" && fd_target(STDERR_FILENO) == "/dev/null" &&
                    fd_target(STDOUT_FILENO) == output;
        std::_Exit(fine ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Before the event loop, a quit signal ends the process at once, wherever the
// start is: with 0, or with 101 once a failure has been reported.
TEST(EarlyStartDeathTest, AQuitSignalBeforeTheLoopEndsTheProcessAtOnce) {
  struct Case {
    int signal_number;
    bool failed_first;
    int exit_code;
  };
  for (const Case& item : {Case{SIGTERM, false, 0}, Case{SIGINT, false, 0}, Case{SIGTERM, true, 101},
                           Case{SIGINT, true, 101}}) {
    SCOPED_TRACE(std::string(strsignal(item.signal_number)) + (item.failed_first ? " after a failure" : ""));
    EXPECT_EXIT(
        {
          static Case chosen;
          chosen = item;
          volatile sig_atomic_t* quit_exit_code = early_start();
          start(
              [] {
                if (chosen.failed_first) {
                  try {
                    fatal_stop("the start failed");
                  } catch (const FatalStop&) {
                  }
                }
                ::raise(chosen.signal_number);
                std::_Exit(2);
              },
              quit_exit_code);
          std::_Exit(3);
        },
        testing::ExitedWithCode(item.exit_code), "");
  }
}

// A closed terminal, or `orvelane 2>&1 | head -c0`: the report is lost, and the
// failed start still ends with 101 rather than by SIGPIPE.
TEST(EarlyStartDeathTest, AReportToABrokenPipeIsLostAndTheExitCodeStays) {
  EXPECT_EXIT(
      {
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(4);
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
        volatile sig_atomic_t* quit_exit_code = early_start();
        std::_Exit(start([] { fatal_stop("nobody reads this"); }, quit_exit_code));
      },
      testing::ExitedWithCode(101), "");
}

void allocate_too_much() {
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
}  // namespace runtime
