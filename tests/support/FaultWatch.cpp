#include "tests/support/FaultWatch.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

namespace {

// Raised on purpose by the system and the runtimes, and handled by them: OutputDebugString, and a
// thread's name given to a debugger.
constexpr DWORD kPrintA = 0x40010006, kPrintW = 0x4001000A, kThreadName = 0x406D1388;

bool Benign(DWORD code) { return code == kPrintA || code == kPrintW || code == kThreadName; }

struct Planted {
  DWORD code;
  LONG count;
};
Planted planted[8];

bool IsPlanted(DWORD code) {
  for (const Planted& p : planted)
    if (p.count > 0 && p.code == code) return true;
  return false;
}

struct Fault {
  DWORD code;
  const void* address;
};
constexpr LONG kKept = 16;
Fault faults[kKept];
volatile LONG faultCount;
char during[256] = "outside any test";

// "0xC0000005 at 0x00401234 (program.exe+0x1234)"
void Describe(const Fault& fault, char* text, size_t size) {
  char module[MAX_PATH] = "?";
  DWORD offset = 0;
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(fault.address, &region, sizeof region) && region.AllocationBase) {
    HMODULE base = static_cast<HMODULE>(region.AllocationBase);
    if (GetModuleFileNameA(base, module, sizeof module)) {
      const char* name = strrchr(module, '\\');
      if (name) memmove(module, name + 1, strlen(name));
      offset = static_cast<DWORD>(static_cast<const char*>(fault.address) -
                                  reinterpret_cast<const char*>(base));
    }
  }
  snprintf(text, size, "0x%08lX at 0x%08lX (%s+0x%lX)", fault.code,
           static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(fault.address)), module, offset);
}

// Writes with the system alone: the fault may have come from inside the C runtime.
LONG CALLBACK Watch(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (Benign(record->ExceptionCode) || IsPlanted(record->ExceptionCode))
    return EXCEPTION_CONTINUE_SEARCH;
  Fault fault = {record->ExceptionCode, record->ExceptionAddress};
  LONG n = InterlockedIncrement(&faultCount);
  if (n <= kKept) faults[n - 1] = fault;
  char text[160], line[512];
  Describe(fault, text, sizeof text);
  int length = snprintf(line, sizeof line, "[ EXCEPTION ] %s during %s, not planted by the test\n",
                        text, during);
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Called before GoogleTest's own printer (listeners hear the end of a test in reverse order), so
// the test is reported as failed.
class FaultListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    first_ = faultCount;
    snprintf(during, sizeof during, "%s.%s", test.test_suite_name(), test.name());
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    LONG count = faultCount, i = first_;
    for (; i < count && i < kKept; ++i) {
      char text[160];
      Describe(faults[i], text, sizeof text);
      ADD_FAILURE() << "exception " << text << ", not planted by the test";
    }
    if (i < count) ADD_FAILURE() << count - i << " more exceptions, not planted by the test";
    strcpy(during, "outside any test");
  }
  LONG first_ = 0;
};

// Before main, so before any test runs.
struct Install {
  Install() {
    AddVectoredExceptionHandler(1, Watch);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FaultListener);
  }
} install;

}  // namespace

PlantedFault::PlantedFault(DWORD code) : slot_(-1) {
  for (int i = 0; i < 8 && slot_ < 0; ++i)
    if (planted[i].count > 0 && planted[i].code == code) slot_ = i;
  for (int i = 0; i < 8 && slot_ < 0; ++i)
    if (planted[i].count == 0) slot_ = i, planted[i].code = code;
  if (slot_ >= 0) ++planted[slot_].count;
}

PlantedFault::~PlantedFault() {
  if (slot_ >= 0) --planted[slot_].count;
}
