// A tick and a paint allocate nothing: every allocator that this program can reach through its
// import table is counted over many ticks and paints of a real saver window.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <optional>

#include "countdown/Countdown.h"
#include "tests/support/SaverFixture.h"

namespace {

int allocatorCalls;

// Taking their addresses gives this program an import slot for each allocator, the slot that the
// code under test would call through too, so that every one of them is watched.
void* volatile imported[] = {reinterpret_cast<void*>(&HeapAlloc), reinterpret_cast<void*>(&HeapReAlloc),
                          reinterpret_cast<void*>(&GetProcessHeap), reinterpret_cast<void*>(&LocalAlloc),
                          reinterpret_cast<void*>(&GlobalAlloc), reinterpret_cast<void*>(&VirtualAlloc),
                          reinterpret_cast<void*>(&malloc), reinterpret_cast<void*>(&calloc),
                          reinterpret_cast<void*>(&realloc), reinterpret_cast<void*>(&CreateRectRgn)};

void* originals[10];

// Each stand-in counts and calls on, so that whatever else runs meanwhile still works.
template <int I, typename R, typename... A> R WINAPI CountSystem(A... a) {
  ++allocatorCalls;
  return reinterpret_cast<R(WINAPI*)(A...)>(originals[I])(a...);
}
template <int I, typename R, typename... A> R __cdecl CountRuntime(A... a) {
  ++allocatorCalls;
  return reinterpret_cast<R(__cdecl*)(A...)>(originals[I])(a...);
}

class Allocation : public SaverWindowTest {};

TEST_F(Allocation, TenThousandTicksAndPaintsAllocateNothing) {
  HWND window = MakeSaverWindow(319, 200);   // a count that cannot run out
  UpdateWindow(window);
  struct Slot {
    const char* module;
    const char* function;
    void* counter;
  };
  const Slot slots[] = {
      {"KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&CountSystem<0, LPVOID, HANDLE, DWORD, SIZE_T>)},
      {"KERNEL32.dll", "HeapReAlloc",
       reinterpret_cast<void*>(&CountSystem<1, LPVOID, HANDLE, DWORD, LPVOID, SIZE_T>)},
      {"KERNEL32.dll", "GetProcessHeap", reinterpret_cast<void*>(&CountSystem<2, HANDLE>)},
      {"KERNEL32.dll", "LocalAlloc", reinterpret_cast<void*>(&CountSystem<3, HLOCAL, UINT, SIZE_T>)},
      {"KERNEL32.dll", "GlobalAlloc", reinterpret_cast<void*>(&CountSystem<4, HGLOBAL, UINT, SIZE_T>)},
      {"KERNEL32.dll", "VirtualAlloc",
       reinterpret_cast<void*>(&CountSystem<5, LPVOID, LPVOID, SIZE_T, DWORD, DWORD>)},
      {"msvcrt.dll", "malloc", reinterpret_cast<void*>(&CountRuntime<6, void*, size_t>)},
      {"msvcrt.dll", "calloc", reinterpret_cast<void*>(&CountRuntime<7, void*, size_t, size_t>)},
      {"msvcrt.dll", "realloc", reinterpret_cast<void*>(&CountRuntime<8, void*, void*, size_t>)},
      // The tick's check of the window reads a window region into one made beforehand.
      {"GDI32.dll", "CreateRectRgn", reinterpret_cast<void*>(&CountSystem<9, HRGN, int, int, int, int>)},
  };
  // In place, so that installing the counters is not counted.
  const int kSlots = sizeof slots / sizeof slots[0];
  std::optional<ImportHook> hooks[kSlots];
  int installed = 0;
  bool watched[kSlots] = {};
  for (int i = 0; i < kSlots; ++i) {
    ASSERT_TRUE(imported[i]);
    void** slot = FindImportSlot(slots[i].module, slots[i].function);
    originals[i] = slot ? *slot : nullptr;
    hooks[i].emplace(slots[i].module, slots[i].function, slots[i].counter);
    watched[i] = hooks[i]->Installed();
    installed += watched[i];
  }
  ASSERT_EQ(installed, kSlots);

  // The counters see calls made through this program's imports.
  allocatorCalls = 0;
  HANDLE heap = GetProcessHeap();
  HeapFree(heap, 0, HeapAlloc(heap, 0, 8));
  void* volatile block = malloc(8);
  free(block);
  ASSERT_EQ(allocatorCalls, 3);

  allocatorCalls = 0;
  const int kRounds = 10000;
  for (int round = 0; round < kRounds; ++round) {
    SendMessageA(window, WM_TIMER, 1, 0);
    UpdateWindow(window);
  }
  int calls = allocatorCalls;
  for (int i = kSlots - 1; i >= 0; --i) hooks[i].reset();

  printf("allocator calls over %d ticks and %d paints: %d; watched:", kRounds, kRounds, calls);
  for (int i = 0; i < kSlots; ++i)
    if (watched[i]) printf(" %s", slots[i].function);
  printf("\n");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(CountdownState.secondsLeft, 0x1FFFFFFF - kRounds) << "every tick was counted";
  EXPECT_EQ(Power.requests, 0);
}

}  // namespace
