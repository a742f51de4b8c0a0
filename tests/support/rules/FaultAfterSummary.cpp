// A program that passes its one test and then faults, after GoogleTest's closing summary, in a
// static destructor. The fault is declared, so that only the exit status can tell of it.
#include <gtest/gtest.h>

#include "tests/support/FaultWatch.h"

namespace {

struct FaultsAtExit {
  ~FaultsAtExit() {
    PlantedFault planted(EXCEPTION_ACCESS_VIOLATION);
    void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    *static_cast<volatile int*>(page) = 1;
  }
} faultsAtExit;

TEST(FaultAfterSummary, Passes) { SUCCEED(); }

}  // namespace
