// A watch on exceptions, linked into every Wine test program (dormalux_wine_test): it sees each
// exception first, before any handler, including one raised inside a window procedure that Wine
// swallows. One that the test did not plant fails the test that was running, and a line on stderr
// names its code and address, "[ EXCEPTION ] 0xC0000005 at 0x00401234 (...)", which fails the
// program's ctest run (tests/support/gtest-verdict) even when it came outside any test.
#pragma once
#include <windows.h>

// While one lives, exceptions with this code are the test's own and pass the watch. A test that
// plants a fault declares it for the scope of the fault:
//   PlantedFault planted(EXCEPTION_ACCESS_VIOLATION);
class PlantedFault {
public:
  explicit PlantedFault(DWORD code);
  ~PlantedFault();
  PlantedFault(const PlantedFault&) = delete;
  PlantedFault& operator=(const PlantedFault&) = delete;

private:
  int slot_;
};
