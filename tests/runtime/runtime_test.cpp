#include "runtime/process.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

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

// The process as the program file starts it: the early start, then the body's
// run time with `entry`.
[[noreturn]] void run_as_program(void (*entry)()) {
  QuitControl* quits = early_start();
  std::_Exit(start(entry, quits));
}

void report_a_failure() {
  try {
    fatal_stop("the start failed");
  } catch (const FatalStop&) {
  }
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
          run_as_program([] {
            if (chosen.failed_first) report_a_failure();
            ::raise(chosen.signal_number);
            std::_Exit(2);
          });
        },
        testing::ExitedWithCode(item.exit_code), "");
  }
}

bool readable(int fd) {
  pollfd wanted{fd, POLLIN, 0};
  return ::poll(&wanted, 1, 0) == 1;
}

// Once the loop takes quits, a quit wakes it and the process goes on, to end
// as the loop ends it. Whatever began the ending (a quit, or the loop itself,
// as when the last window is gone), the process then ends within the deadline
// even when the loop never ends, and a further quit ends it at once; both with
// 0, or 101 once a failure has been reported.
TEST(EarlyStartDeathTest, OnceTheEndingHasBegunTheProcessEndsWhateverTheLoopDoes) {
  struct Case {
    bool quit_begins;
    bool then_quit;
    bool failed_first;
    int exit_code;
  };
  std::vector<Case> cases;
  for (bool quit_begins : {true, false}) {
    for (bool then_quit : {true, false}) {
      for (bool failed_first : {false, true}) {
        cases.push_back({quit_begins, then_quit, failed_first, failed_first ? 101 : 0});
      }
    }
  }
  for (const Case& item : cases) {
    SCOPED_TRACE(std::string(item.quit_begins ? "a quit" : "the loop") + " begins the ending, then " +
                 (item.then_quit ? "a second quit" : "the loop never ends") +
                 (item.failed_first ? ", after a failure" : ""));
    EXPECT_EXIT(
        {
          static Case chosen;
          chosen = item;
          run_as_program([] {
            if (chosen.failed_first) report_a_failure();
            int wake = take_quits_in_loop();
            if (wake < 0 || readable(wake)) std::_Exit(2);
            if (chosen.quit_begins) {
              ::raise(SIGTERM);
              // Taken by the loop: the process goes on.
              if (!readable(wake)) std::_Exit(3);
            } else {
              begin_ending();
            }
            if (chosen.then_quit) {
              ::raise(SIGINT);
              std::_Exit(4);
            }
            for (;;) ::pause();
          });
        },
        testing::ExitedWithCode(item.exit_code), "");
  }
}

// The run's temporary folder is empty until the loop runs: a quit that ends
// the process at once removes it then. One that something has filled stays,
// for a later start to remove.
TEST(EarlyStartDeathTest, AnEndAtOnceRemovesTheRunsFolderWhileItIsEmpty) {
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled" : "empty");
    static std::string folder;
    folder = testing::TempDir() + "run-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string inside = folder + "/ContentRuleList-abc123";
    if (filled) std::fclose(std::fopen(inside.c_str(), "w"));
    EXPECT_EXIT(
        {
          run_as_program([] {
            remove_when_ending_at_once(folder);
            ::raise(SIGTERM);
            std::_Exit(2);
          });
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(::access(folder.c_str(), F_OK) == 0, filled);
    ::unlink(inside.c_str());
    ::rmdir(folder.c_str());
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
        run_as_program([] { fatal_stop("nobody reads this"); });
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
