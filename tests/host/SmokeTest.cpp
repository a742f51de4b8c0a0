/*
 * Checks that a hooked import answers with the fake's value and that mouseThreshold is 4.
 */
#include <gtest/gtest.h>
#include "tests/support/ImportHook.h"
#include "host/SaverState.h"
static DWORD WINAPI FakeTick() { return 42; }
TEST(Smoke, HookWorks) {
  HOOK(h, "KERNEL32.dll", GetTickCount, FakeTick);
  EXPECT_EQ(GetTickCount(), 42u);
  EXPECT_EQ(SaverState.mouseThreshold, 4u);
}
