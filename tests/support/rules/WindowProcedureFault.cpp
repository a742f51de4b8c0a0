// A window procedure that faults right after PostQuitMessage in WM_DESTROY, called by the system
// inside DestroyWindow. Wine swallows the fault and the program carries on, so only the watch on
// exceptions can see it. The second case plants the same fault and declares it.
#include <gtest/gtest.h>

#include "tests/support/FaultWatch.h"

namespace {

LRESULT CALLBACK FaultingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    static void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    *static_cast<volatile int*>(page) = 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Creates the window, destroys it and runs the message loop to its end.
void CreateAndDestroy() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = FaultingProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "DormaluxFaultingWindow";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  DestroyWindow(window);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  EXPECT_FALSE(IsWindow(window));
}

TEST(WindowProcedureFault, Unplanted) { CreateAndDestroy(); }

TEST(WindowProcedureFault, Planted) {
  PlantedFault planted(EXCEPTION_ACCESS_VIOLATION);
  CreateAndDestroy();
}

}  // namespace
