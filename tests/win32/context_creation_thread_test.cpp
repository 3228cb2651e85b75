// The context-creation thread on Windows itself: its stack, its name, and the
// context that comes back through the slot.
#include "src/startup/context_creation_thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "runtime/fatal_stop.h"
#include "runtime/threads.h"

namespace orvelane {
namespace {

// What a builder saw on the thread that ran it.
struct Inside {
  DWORD threadId = 0;
  std::uint32_t recordedId = 0;
  std::string reportName;
  std::wstring description;
  bool describedOk = false;
  SIZE_T stackReservation = 0;
  ULONG stackGuarantee = 0;
  std::uint64_t tableHashKey = 0;
};
Inside inside;

using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE thread, PWSTR* description);

// The whole reservation that holds the calling thread's stack: the regions,
// from the allocation's base up, that belong to that same allocation.
SIZE_T current_stack_reservation() {
  int here = 0;
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(&here, &region, sizeof region) == 0) return 0;
  void* const base = region.AllocationBase;
  SIZE_T total = 0;
  for (auto* at = static_cast<BYTE*>(base);; at += region.RegionSize) {
    if (VirtualQuery(at, &region, sizeof region) == 0 || region.AllocationBase != base) break;
    total += region.RegionSize;
  }
  return total;
}

ApplicationContext observing_builder(EmbeddedAssetTable table) {
  inside.threadId = GetCurrentThreadId();
  inside.recordedId = runtime::threads::current_system_id();
  inside.reportName = runtime::threads::current_name();
  auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR description = nullptr;
  if (get_description != nullptr && SUCCEEDED(get_description(GetCurrentThread(), &description))) {
    inside.describedOk = true;
    inside.description = description;
    LocalFree(description);
  }
  inside.stackReservation = current_stack_reservation();
  // A guarantee of 0 asks for none and hands back the one in force.
  ULONG guarantee = 0;
  if (SetThreadStackGuarantee(&guarantee)) inside.stackGuarantee = guarantee;
  inside.tableHashKey = table.assets.hashKey;

  ApplicationContext context;
  context.configuration.identifier = "built on the context-creation thread";
  return context;
}

ApplicationContext stopping_builder(EmbeddedAssetTable) { runtime::fatal_stop("the address was refused"); }

TEST(ContextCreationThread, RunsOnItsOwnThreadWithEightMebibytesReservedAndItsName) {
  inside = {};
  EmbeddedAssetTable table;
  table.assets.hashKey = 0x5EED;
  ApplicationContext context = create_context_on_thread(table, observing_builder);

  EXPECT_EQ(context.configuration.identifier, "built on the context-creation thread");
  EXPECT_EQ(inside.tableHashKey, 0x5EEDu);
  ASSERT_NE(inside.threadId, 0u);
  EXPECT_NE(inside.threadId, GetCurrentThreadId());
  EXPECT_EQ(inside.recordedId, inside.threadId);
  EXPECT_EQ(inside.reportName, "kiosque builds generated context");
  ASSERT_TRUE(inside.describedOk);
  EXPECT_EQ(inside.description, L"kiosque builds generated context");
  EXPECT_EQ(inside.stackReservation, SIZE_T{0x800000});
  EXPECT_EQ(inside.stackGuarantee, 0x5000u);
  // The thread has ended and its handle is closed: nothing holds it any more,
  // so its id no longer opens it.
  EXPECT_EQ(OpenThread(SYNCHRONIZE, FALSE, inside.threadId), nullptr);
}

TEST(ContextCreationThread, TheProgramsEntryBringsTheIconBackThroughTheSlot) {
  ApplicationContext context = create_context_on_thread(EmbeddedAssetTable{});
  std::optional<DefaultWindowIcon> here = load_default_window_icon();
  ASSERT_TRUE(here.has_value());
  ASSERT_TRUE(context.defaultWindowIcon.has_value());
  EXPECT_EQ(context.defaultWindowIcon->width, here->width);
  EXPECT_EQ(context.defaultWindowIcon->height, here->height);
  EXPECT_EQ(context.defaultWindowIcon->rgba, here->rgba);
}

TEST(ContextCreationThreadDeathTest, AFailedCreationReportsThenWritesTheFailureLineAndExits101) {
  // GoogleTest's regular expressions on Windows are its simple ones: "." stops
  // at a line feed.
  EXPECT_EXIT(create_context_on_thread(EmbeddedAssetTable{}, stopping_builder), ::testing::ExitedWithCode(101),
              "^thread 'kiosque builds generated context' stopped at .+\n"
              "the address was refused\n" +
                  std::string(kContextCreationFailureLine) + "$");
}

}  // namespace
}  // namespace orvelane
