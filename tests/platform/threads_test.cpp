// The thread calls of the Windows stand-in, with their Windows semantics.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <windows.h>

#include "win32/testing.h"

namespace {

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Looks the function up by name at run time, as a program does that must also start where the
// system lacks it. The cast goes through void* because compilers may warn about a direct cast
// between unlike function types.
SetThreadDescriptionFunction set_thread_description() {
  FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
  return reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void*>(found));
}

bool thread_exists(DWORD id) { return std::filesystem::exists("/proc/self/task/" + std::to_string(id)); }

// What a thread running observe leaves for the test. It must outlive that thread. Since release
// starts as true, a thread ends by itself unless the test clears the flag before creating it.
struct Seen {
  DWORD id = 0;
  LPVOID parameter = nullptr;
  std::size_t stackSize = 0;
  std::atomic<bool> release{true};
};

DWORD WINAPI observe(LPVOID parameter) {
  auto& seen = *static_cast<Seen*>(parameter);
  seen.id = GetCurrentThreadId();
  seen.parameter = parameter;
  pthread_attr_t attributes;
  // Asks for the attributes of the running thread, which show the stack it really got and not just
  // the size requested. The call fills an attribute object that has to be destroyed afterwards.
  pthread_getattr_np(pthread_self(), &attributes);
  pthread_attr_getstacksize(&attributes, &seen.stackSize);
  pthread_attr_destroy(&attributes);
  while (!seen.release) std::this_thread::yield();
  return 7;
}

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { win32::testing::reset(); }
  void TearDown() override { win32::testing::reset(); }
};

TEST_F(ThreadsTest, WaitReapsTheThreadAndCloseReleasesTheHandle) {
  Seen seen;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, observe, &seen, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(win32::testing::open_thread_handles(), 1);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(seen.parameter, &seen);
  // The id handed out by CreateThread must be the one the thread sees for itself.
  EXPECT_EQ(seen.id, id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_FALSE(thread_exists(id));  // gone from the process, not only finished
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_EQ(CloseHandle(thread), TRUE);
  EXPECT_EQ(win32::testing::open_thread_handles(), 0);

  // The closed handle is refused by both calls. Even with INFINITE the wait returns at once, with
  // WAIT_FAILED.
  EXPECT_EQ(CloseHandle(thread), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ThreadsTest, StackSizeIsAReservationOnlyWithTheFlag) {
  struct Case {
    SIZE_T size;
    DWORD flags;
    std::size_t reserved;
  };
  // With the flag, 100000 rounds up to two units of 65536, which is 0x20000, and 0 means the
  // default of 1 MiB. Without the flag, the size matters only above that default: 0x180000 is 1.5
  // MiB and becomes 2 MiB.
  const Case cases[] = {
      {0x800000, STACK_SIZE_PARAM_IS_A_RESERVATION, 0x800000},
      {100000, STACK_SIZE_PARAM_IS_A_RESERVATION, 0x20000},  // whole units of 64 KiB
      {0, STACK_SIZE_PARAM_IS_A_RESERVATION, 0x100000},
      {0, 0, 0x100000},
      {0x10000, 0, 0x100000},     // a commit size within the default reservation
      {0x180000, 0, 0x200000},    // a larger one: whole megabytes
  };
  for (const Case& c : cases) {
    Seen seen;
    HANDLE thread = CreateThread(nullptr, c.size, observe, &seen, c.flags, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread writes into seen, which ends with this turn of the loop, so it must be over
    // before the size is read and the next case begins.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // The C library may hand out a cached stack up to four times the size.
    EXPECT_GE(seen.stackSize, c.reserved) << c.size << " " << c.flags;
    // The upper bound still tells the cases apart: for 0x20000 it is 0x80000, below the 1 MiB that
    // a thread would get if the flag were ignored.
    EXPECT_LE(seen.stackSize, 4 * c.reserved) << c.size << " " << c.flags;
  }
}

TEST_F(ThreadsTest, TimedWaitsAndClosingARunningThread) {
  Seen seen;
  // Cleared before the thread exists, so that it cannot slip through and end before the waits
  // below.
  seen.release = false;
  HANDLE thread = CreateThread(nullptr, 0, observe, &seen, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // A timeout of 0 only asks for the state; the next wait really lets 20 ms pass.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  // The thread goes on without its handle.
  EXPECT_EQ(CloseHandle(thread), TRUE);
  EXPECT_EQ(win32::testing::open_thread_handles(), 0);
  // With the handle closed there is nothing left to wait on, and seen lives in this function, so
  // the loop below watches the process's thread list instead. An id of 0 means that the thread has
  // not yet written it; without that test the loop could end too early.
  seen.release = true;
  while (seen.id == 0 || thread_exists(seen.id)) std::this_thread::yield();
}

TEST_F(ThreadsTest, UnsupportedFlagsAndMissingRoutineAreRefused) {
  Seen seen;
  EXPECT_EQ(CreateThread(nullptr, 0, observe, &seen, 0x4 /* suspended */, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ThreadsTest, EveryCallFailsWhenATestAsks) {
  Seen seen;
  HANDLE thread = CreateThread(nullptr, 0, observe, &seen, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ULONG size = 0x5000;

  // The failure is set for one named function and is met by its next call, so each is set just
  // before the call it is meant for.
  win32::testing::fail("CreateThread", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateThread(nullptr, 0, observe, &seen, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  win32::testing::fail("WaitForSingleObject", ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  win32::testing::fail("SetThreadStackGuarantee", ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetThreadStackGuarantee(&size), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  win32::testing::fail("SetThreadDescription", ERROR_ACCESS_DENIED);
  // This function reports through its HRESULT and not through GetLastError, so the Win32 code 5
  // arrives as 0x80070005.
  EXPECT_EQ(set_thread_description()(GetCurrentThread(), L"x"), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  win32::testing::fail("CloseHandle", ERROR_INVALID_HANDLE);
  // A failed close leaves the handle open, which is why the wait and the close below can still
  // succeed.
  EXPECT_EQ(CloseHandle(thread), FALSE);

  // Each failure was used once: the calls work again.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(CloseHandle(thread), TRUE);
}

TEST_F(ThreadsTest, DescriptionIsCutToWhatTheSystemKeepsAtACharacterBoundary) {
  SetThreadDescriptionFunction describe = set_thread_description();
  ASSERT_NE(describe, nullptr);
  char before[64] = {};
  // The test renames the thread it runs on, so the old name is kept and put back at the end.
  pthread_getname_np(pthread_self(), before, sizeof before);
  struct Case {
    const wchar_t* description;
    std::string kept;
  };
  // Linux keeps 15 bytes of a thread's name. "kiosque builds " is exactly 15. Each accented letter
  // takes two bytes in UTF-8, so seven make 14, and the eighth is dropped whole rather than split.
  const Case cases[] = {{L"kiosque builds generated context", "kiosque builds "},
                        {L"short", "short"},
                        {L"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}};
  for (const Case& c : cases) {
    EXPECT_EQ(describe(GetCurrentThread(), c.description), S_OK);
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_EQ(std::string(name), c.kept);
  }
  EXPECT_EQ(describe(GetCurrentThread(), nullptr), E_INVALIDARG);
  int not_a_thread = 0;
  EXPECT_EQ(describe(&not_a_thread, L"x"), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
  pthread_setname_np(pthread_self(), before);
}

// Runs on a thread of its own because the guarantee belongs to the calling thread. If a step fails
// it returns early and leaves the result at 0, which the test's lower bound then catches.
DWORD WINAPI guarantee_then_report(LPVOID parameter) {
  auto* result = static_cast<std::size_t*>(parameter);
  ULONG size = 0x5000;
  // The size goes both ways: the call takes the wanted guarantee and writes back the one before
  // it, which is 0 on a new thread.
  if (!SetThreadStackGuarantee(&size) || size != 0) return 1;
  size = 0x1000;  // asking for less keeps what there is
  if (!SetThreadStackGuarantee(&size) || size != 0x5000) return 2;
  // Zero changes nothing and only asks. The answer 0x5000 proves that the request for 0x1000 did
  // not lower the guarantee.
  size = 0;
  if (!SetThreadStackGuarantee(&size) || size != 0x5000) return 3;
  stack_t alternate{};
  // A null first argument only reads the current alternate stack. SS_DISABLE means that there is
  // none, reported as 0.
  sigaltstack(nullptr, &alternate);
  result[0] = (alternate.ss_flags & SS_DISABLE) == 0 ? alternate.ss_size : 0;
  return 0;
}

TEST_F(ThreadsTest, StackGuaranteeIsAnAlternateSignalStackOfThatSize) {
  std::size_t alternate_size = 0;
  HANDLE thread = CreateThread(nullptr, 0, guarantee_then_report, &alternate_size, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_GE(alternate_size, std::size_t{0x5000});
  EXPECT_EQ(SetThreadStackGuarantee(nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ThreadsTest, SystemMessagesEndWithALineBreak) {
  wchar_t buffer[256];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                ERROR_INVALID_HANDLE, 0, buffer, 256, nullptr);
  // The returned length leaves out the closing null: 22 characters of text and the line break make
  // 24.
  EXPECT_EQ(std::wstring(buffer, length), L"The handle is invalid.\r\n");
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buffer, 256, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  // Those 24 characters and the null do not fit in 10, and the call fails with 0 instead of giving
  // a shortened text.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_HANDLE, 0, buffer, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
