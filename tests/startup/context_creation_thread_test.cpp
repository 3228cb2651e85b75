// The context-creation thread: where the context is built, how its result comes
// back, and how each of its failures ends.
#include "src/startup/context_creation_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/fatal_stop.h"
#include "runtime/process.h"
#include "tests/support/endless_recursion.h"
#include "win32/testing.h"

namespace orvelane {
namespace {

// What a builder saw on the thread that ran it.
struct Inside {
  // The name kept by the program's own runtime, used in reports; systemName is what the operating
  // system holds, and the two can differ.
  std::string reportName;
  std::string systemName;
  std::uint32_t recordedId = 0;
  long threadId = 0;
  std::size_t stackSize = 0;
  std::size_t stackMappingSize = 0;
  std::size_t stackResidentKiB = 0;
};
// Written on the created thread and read by the test without a lock, which works because the
// successful wait for that thread comes in between.
Inside inside;
// Atomic because, after a failed wait, the test reads it while the builder may still be running.
std::atomic<bool> builder_done{false};

// The size and resident memory of the mapping that holds `address`.
void stack_mapping(const void* address, std::size_t& size, std::size_t& resident_kib) {
  auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool in_mapping = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t low = 0, high = 0;
    char dash = 0;
    std::istringstream fields(line);
    // A mapping's header line looks like "7f10-7f20 rw-p ... 08:01", with its first colon after
    // the first space. Detail lines such as "Rss:   12 kB" have the colon first, so they cannot be
    // taken for a header.
    if (fields >> std::hex >> low >> dash >> high && dash == '-' && line.find(':') > line.find(' ')) {
      in_mapping = at >= low && at < high;
      if (in_mapping) size = high - low;
    } else if (in_mapping && line.rfind("Rss:", 0) == 0) {
      // Skips the four characters of "Rss:"; stoul passes over the blanks and stops before the
      // unit. If no mapping holds the address, both outputs keep the values they came with.
      resident_kib = std::stoul(line.substr(4));
      return;
    }
  }
}

// Records what it sees of its thread and then builds the real context, so the normal way back for
// the result is used as well.
ApplicationContext observing_builder(EmbeddedAssetTable table) {
  inside.reportName = runtime::threads::current_name();
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  inside.systemName = name;
  inside.recordedId = runtime::threads::current_system_id();
  inside.threadId = ::syscall(SYS_gettid);
  pthread_attr_t attributes;
  // Fills in the attributes of the running thread, which may own memory and so have to be
  // destroyed after the stack size is read.
  pthread_getattr_np(pthread_self(), &attributes);
  void* low = nullptr;
  pthread_attr_getstack(&attributes, &low, &inside.stackSize);
  pthread_attr_destroy(&attributes);
  // A local variable lies on this thread's stack, so its address picks out the stack's mapping.
  int here = 0;
  stack_mapping(&here, inside.stackMappingSize, inside.stackResidentKiB);
  return build_application_context(table);
}

ApplicationContext stopping_builder(EmbeddedAssetTable) { runtime::fatal_stop("the address was refused"); }

ApplicationContext throwing_builder(EmbeddedAssetTable) { throw std::runtime_error("not a fatal stop"); }

ApplicationContext slow_builder(EmbeddedAssetTable table) {
  ApplicationContext context = build_application_context(table);
  // Set only once the context is built, so whoever waits for the flag knows the building itself is
  // over.
  builder_done = true;
  return context;
}

ApplicationContext overflowing_builder(EmbeddedAssetTable) {
  test_support::recurse_without_end(0);
  throw std::logic_error("unreachable");
}

// Linux keeps one entry per live thread in this folder, so a thread that has not ended yet would
// raise the count.
int thread_count() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                        std::filesystem::directory_iterator{}));
}

// Injected failures and the count of open handles are shared by the whole process, so they are
// reset before and after each test.
class ContextCreationThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::testing::reset();
    // The death tests then run their statement in a freshly started copy of the test program
    // instead of a plain fork, which is unreliable once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void TearDown() override { win32::testing::reset(); }
};

TEST_F(ContextCreationThreadTest, BuildsTheContextOnItsOwnNamedThread) {
  const int threads_before = thread_count();
  ApplicationContext context = create_context_on_thread(EmbeddedAssetTable{}, observing_builder);

  EXPECT_EQ(context.configuration.identifier, "app.orvelane.desktop");
  EXPECT_EQ(inside.reportName, "kiosque builds generated context");
  // Linux keeps 15 bytes of a thread's name; reports keep the whole name.
  EXPECT_EQ(inside.systemName, "kiosque builds ");
  EXPECT_NE(inside.threadId, ::syscall(SYS_gettid));
  // The id noted by the runtime must be the kernel's id for the same thread.
  EXPECT_EQ(inside.recordedId, static_cast<std::uint32_t>(inside.threadId));
  // Ended and reaped, its handle closed: the process is back to its threads.
  EXPECT_EQ(thread_count(), threads_before);
  EXPECT_EQ(win32::testing::open_thread_handles(), 0);
}

TEST_F(ContextCreationThreadTest, StackIsEightMebibytesReservedNotCommitted) {
  create_context_on_thread(EmbeddedAssetTable{}, observing_builder);
  // 0x800000 bytes are 8 MiB. The upper bound leaves 64 KiB of room for rounding, while resident
  // memory under 1024 KiB is less than an eighth of the 8192 KiB reserved.
  EXPECT_GE(inside.stackSize, std::size_t{0x800000});
  EXPECT_LT(inside.stackSize, std::size_t{0x800000} + 0x10000);
  EXPECT_GE(inside.stackMappingSize, std::size_t{0x800000});
  // Only the pages touched so far are backed by memory.
  EXPECT_LT(inside.stackResidentKiB, 1024u);
}

TEST_F(ContextCreationThreadTest, WithoutSetThreadDescriptionTheReportsStillNameTheThread) {
  // Makes the run-time lookup of the naming function fail, which must not stop the creation. A new
  // Linux thread then keeps its creator's name, so the calling thread's name is read first for
  // comparison.
  win32::testing::fail("GetProcAddress", ERROR_PROC_NOT_FOUND);
  char before[64] = {};
  pthread_getname_np(pthread_self(), before, sizeof before);
  create_context_on_thread(EmbeddedAssetTable{}, observing_builder);
  EXPECT_EQ(inside.reportName, "kiosque builds generated context");
  EXPECT_EQ(inside.systemName, before);  // inherited, not set
}

TEST_F(ContextCreationThreadTest, RefusedCreateThreadIsAFatalStopOnMain) {
  win32::testing::fail("CreateThread", ERROR_NOT_ENOUGH_MEMORY);
  // Clears what an earlier test may have recorded; otherwise the thread id could not show that the
  // builder never ran.
  inside = {};
  try {
    create_context_on_thread(EmbeddedAssetTable{}, observing_builder);
    FAIL() << "no stop";
  } catch (const runtime::FatalStop& stop) {
    EXPECT_EQ(stop.message(),
              "unable to create thread with 8MiB stack: Os { code: 8, kind: OutOfMemory, message: \"Not enough "
              "memory resources are available to process this command.\" }");
  }
  EXPECT_EQ(inside.threadId, 0);  // nothing ran
  EXPECT_EQ(win32::testing::open_thread_handles(), 0);
}

TEST_F(ContextCreationThreadTest, FailedWaitIsAFatalStopAndTheHandleIsClosed) {
  // Lowered before the thread starts, since the loop at the end waits for it. With the wait made
  // to fail, the call stops while the builder may still be at work, and the test must not finish
  // before the context has been built.
  builder_done = false;
  win32::testing::fail("WaitForSingleObject", ERROR_INVALID_HANDLE);
  try {
    create_context_on_thread(EmbeddedAssetTable{}, slow_builder);
    FAIL() << "no stop";
  } catch (const runtime::FatalStop& stop) {
    EXPECT_EQ(stop.message(),
              "failed to join on thread: Os { code: 6, kind: Uncategorized, message: \"The handle is invalid.\" }");
  }
  // The handle is given back even though the stop leaves the function by an exception.
  EXPECT_EQ(win32::testing::open_thread_handles(), 0);
  while (!builder_done) std::this_thread::yield();
}

TEST_F(ContextCreationThreadTest, FailedCreationReportsThenWritesTheFailureLineAndExits101) {
  // A stop inside the builder ends the process and cannot be caught by the caller, unlike a
  // refused thread or a failed wait. The anchored pattern fixes the order of the lines, with the
  // thread's own report first and the failure line last; only the location is left open.
  EXPECT_EXIT(create_context_on_thread(EmbeddedAssetTable{}, stopping_builder), ::testing::ExitedWithCode(101),
              "^thread 'kiosque builds generated context' stopped at [^\n]+\n"
              "the address was refused\n"
              "the kiosque generated context stopped with a fatal error while it was being created\n$");
}

TEST_F(ContextCreationThreadTest, AnyOtherExceptionIsReportedTheSameWay) {
  // An exception of another type is turned into the same kind of report, its what() text placed
  // after "the context creation failed: ".
  EXPECT_EXIT(create_context_on_thread(EmbeddedAssetTable{}, throwing_builder), ::testing::ExitedWithCode(101),
              "^thread 'kiosque builds generated context' stopped at [^\n]+\n"
              "the context creation failed: not a fatal stop\n"
              "the kiosque generated context stopped with a fatal error while it was being created\n$");
}

TEST_F(ContextCreationThreadTest, StackOverflowIsReportedNamingTheThread) {
  // The handler is installed inside the statement, so that only the child process gets it.
  EXPECT_DEATH(
      {
        runtime::install_stack_overflow_handler();
        create_context_on_thread(EmbeddedAssetTable{}, overflowing_builder);
      },
      "thread 'kiosque builds generated context' has overflowed its stack");
}

TEST(ContextResultSlotTest, OnlyReferenceAndTakeLeavesNothing) {
  ContextResultSlot::Reference main_reference = ContextResultSlot::make();
  EXPECT_TRUE(main_reference.is_only_reference());
  // The count goes from one to two with share() and back to one with release(), which is how the
  // main side can tell that the thread has let go of the slot.
  ContextResultSlot::Reference thread_reference = main_reference.share();
  EXPECT_FALSE(main_reference.is_only_reference());

  // The result has to be stored before the release, because releasing empties this reference.
  thread_reference.store(ContextFailure{});
  thread_reference.release();
  EXPECT_FALSE(thread_reference);
  EXPECT_TRUE(main_reference.is_only_reference());
  // Taking moves the result out: the first call yields the stored failure, the second finds the
  // empty state.
  EXPECT_TRUE(std::holds_alternative<ContextFailure>(main_reference.take()));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(main_reference.take()));
}

}  // namespace
}  // namespace orvelane
