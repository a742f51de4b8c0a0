// The structured fault guard around the mode: a fault inside it goes to UnhandledExceptionFilter,
// whose verdict either ends the mode with the fault's code, passes the fault on to an outer
// handler, or lets the faulting instruction run again.
#include <gtest/gtest.h>

#include <vector>

#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/host/FakeModeSystem.h"
#include "tests/support/FaultWatch.h"
#include "tests/support/SaverFixture.h"

namespace {

struct FilterRecord {
  LONG verdict = EXCEPTION_EXECUTE_HANDLER;
  int calls = 0;
  DWORD code = 0;
  bool repairEax = false;   // point EAX at `target` before execution continues
};
FilterRecord Filter;
std::vector<UINT> saverRunning;   // every SPI_SCREENSAVERRUNNING state that was set
volatile LONG target;

// A page that every access faults on. (Wine gives 32-bit programs memory at address 0 on demand,
// so a null pointer would not fault there.)
LONG* Forbidden() {
  static void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  return static_cast<LONG*>(page);
}

LONG WINAPI FakeUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
  ++Filter.calls;
  Filter.code = pointers->ExceptionRecord->ExceptionCode;
  if (Filter.repairEax) pointers->ContextRecord->Eax = reinterpret_cast<DWORD>(&target);
  return Filter.verdict;
}

BOOL WINAPI FakeSystemParametersInfoA(UINT action, UINT value, PVOID, UINT) {
  if (action == SPI_SCREENSAVERRUNNING) saverRunning.push_back(value);
  return TRUE;
}

INT_PTR WINAPI WriteToForbiddenPage(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) {
  *static_cast<volatile LONG*>(Forbidden()) = 1;
  return 5;
}

// Stores 7 through EAX, which points at the forbidden page until the filter repairs it.
INT_PTR WINAPI StoreThroughEax(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) {
  __asm__ __volatile__("movl %0, %%eax\n\tmovl $7, (%%eax)" : : "r"(Forbidden()) : "eax", "memory");
  return target;
}

void* HandlerChain() {
  void* head;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
  return head;
}

// An outer guard of the test's own, below SaverMain, that catches what passes the inner one. The
// system takes registration records only from the stack.
struct OuterFrame {
  OuterFrame* next;
  void* handler;
  void* resume[5];
};
OuterFrame* outerFrame;
DWORD outerCode;

EXCEPTION_DISPOSITION __cdecl OuterHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  outerCode = record->ExceptionCode;
  RtlUnwind(frame, nullptr, record, nullptr);
  __builtin_longjmp(static_cast<OuterFrame*>(frame)->resume, 1);
}

__attribute__((noinline)) int RunInsideOuterGuard(const char* tail) {
  OuterFrame frame;
  outerFrame = &frame;
  outerCode = 0;
  if (__builtin_setjmp(frame.resume)) {
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(outerFrame->next) : "memory");
    return -2;
  }
  frame.handler = reinterpret_cast<void*>(&OuterHandler);
  frame.next = static_cast<OuterFrame*>(HandlerChain());
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(&frame) : "memory");
  int result = SaverMain(GetModuleHandleA(nullptr), tail);
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(frame.next) : "memory");
  return result;
}

class FaultGuardTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSaverState();
    Filter = FilterRecord{};
    saverRunning.clear();
    target = 0;
    ASSERT_TRUE(fakeSystem_.Installed() && filter_.Installed() && parameters_.Installed());
    ModeSystem.platform = VER_PLATFORM_WIN32_WINDOWS;   // SetSaverRunning acts on the 9x family
  }

  // Every case faults on the forbidden page, on purpose.
  PlantedFault planted_{EXCEPTION_ACCESS_VIOLATION};
  FakeModeSystem fakeSystem_;
  ImportHook filter_{"KERNEL32.dll", "UnhandledExceptionFilter",
                     reinterpret_cast<void*>(&FakeUnhandledExceptionFilter)};
  ImportHook parameters_{"USER32.dll", "SystemParametersInfoA",
                         reinterpret_cast<void*>(&FakeSystemParametersInfoA)};
};

TEST_F(FaultGuardTest, ExecuteHandlerEndsTheModeWithTheFaultsCode) {
  ImportHook dialog("USER32.dll", "DialogBoxParamA", reinterpret_cast<void*>(&WriteToForbiddenPage));
  void* chain = HandlerChain();

  EXPECT_EQ(static_cast<DWORD>(SaverMain(GetModuleHandleA(nullptr), "/c")), 0xC0000005u);

  EXPECT_EQ(Filter.calls, 1);
  EXPECT_EQ(Filter.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_EQ(saverRunning, std::vector<UINT>{0});
  EXPECT_EQ(HandlerChain(), chain) << "the guard stays on the handler chain";
}

TEST_F(FaultGuardTest, AfterAHandledFaultTheNextRunIsNormal) {
  {
    ImportHook dialog("USER32.dll", "DialogBoxParamA", reinterpret_cast<void*>(&WriteToForbiddenPage));
    ASSERT_EQ(static_cast<DWORD>(SaverMain(GetModuleHandleA(nullptr), "")), 0xC0000005u);
  }
  EXPECT_EQ(SaverMain(GetModuleHandleA(nullptr), ""), 1);
  EXPECT_EQ(SaverMain(GetModuleHandleA(nullptr), "/x"), -1);
}

TEST_F(FaultGuardTest, ContinueSearchPassesTheFaultToTheNextHandlerOut) {
  ImportHook dialog("USER32.dll", "DialogBoxParamA", reinterpret_cast<void*>(&WriteToForbiddenPage));
  Filter.verdict = EXCEPTION_CONTINUE_SEARCH;
  void* chain = HandlerChain();

  EXPECT_EQ(RunInsideOuterGuard("/c"), -2);

  EXPECT_EQ(outerCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_EQ(Filter.calls, 1) << "the guard asks once and stays out of the outer handler's unwind";
  EXPECT_TRUE(saverRunning.empty()) << "SaverMain was left by the outer handler, not resumed";
  EXPECT_EQ(HandlerChain(), chain);
}

TEST_F(FaultGuardTest, ContinueExecutionRunsTheFaultingInstructionAgain) {
  ImportHook dialog("USER32.dll", "DialogBoxParamA", reinterpret_cast<void*>(&StoreThroughEax));
  Filter.verdict = EXCEPTION_CONTINUE_EXECUTION;
  Filter.repairEax = true;
  void* chain = HandlerChain();

  EXPECT_EQ(SaverMain(GetModuleHandleA(nullptr), ""), 7);

  EXPECT_EQ(target, 7);
  EXPECT_EQ(Filter.calls, 1);
  EXPECT_TRUE(saverRunning.empty());
  EXPECT_EQ(HandlerChain(), chain);
}

}  // namespace
