/*
 * Lets real window code run while five of its system calls are recorded or replaced. Sleep and
 * GetCursorPos are answered here alone, the watched message stops at the DefWindowProcA fake, and
 * the remaining calls go on to the real functions through the hook pointers that the constructor
 * sets. FakeGetSystemMetrics stands apart: it reads fakeMetrics, and a test has to hook it itself.
 */
#include "tests/host/FakeWindowSystem.h"

#include "countdown/Countdown.h"

WindowSystemRecord WindowSystem;
static ImportHook* defaultHook;
static ImportHook* cursorHook;
static ImportHook* textHook;

static LRESULT WINAPI FakeDefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WindowSystem.watched) {
    ++WindowSystem.defaults;
    return kDefaultResult;
  }
  return defaultHook->Original<decltype(&DefWindowProcA)>()(window, message, wParam, lParam);
}

static HCURSOR WINAPI FakeSetCursor(HCURSOR cursor) {
  if (!cursor) ++WindowSystem.cursorsHidden;
  return cursorHook->Original<decltype(&SetCursor)>()(cursor);
}

// Returns without waiting. The countdown is copied at this moment, so a test can tell whether it
// changed before or after the sleep.
static void WINAPI FakeSleep(DWORD ms) {
  ++WindowSystem.sleeps;
  WindowSystem.sleptFor = ms;
  WindowSystem.secondsAtSleep = CountdownState.secondsLeft;
}

static BOOL WINAPI FakeTextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  if (x == 0 && y == 0) ++WindowSystem.lines;
  return textHook->Original<decltype(&TextOutA)>()(dc, x, y, text, length);
}

static BOOL WINAPI FakeGetCursorPos(POINT* point) {
  if (!WindowSystem.cursorReadable) return FALSE;
  *point = WindowSystem.cursor;
  return TRUE;
}

FakeWindowSystem::FakeWindowSystem()
    : defaultHook_("USER32.dll", "DefWindowProcA", reinterpret_cast<void*>(&FakeDefWindowProcA)),
      cursorHook_("USER32.dll", "SetCursor", reinterpret_cast<void*>(&FakeSetCursor)),
      sleepHook_("KERNEL32.dll", "Sleep", reinterpret_cast<void*>(&FakeSleep)),
      textHook_("GDI32.dll", "TextOutA", reinterpret_cast<void*>(&FakeTextOutA)),
      cursorPosHook_("USER32.dll", "GetCursorPos", reinterpret_cast<void*>(&FakeGetCursorPos)) {
  WindowSystem = WindowSystemRecord{};
  // The pointers lead into this object's own members, so they are good only while it lives.
  defaultHook = &defaultHook_;
  cursorHook = &cursorHook_;
  textHook = &textHook_;
}

bool FakeWindowSystem::Installed() const {
  return defaultHook_.Installed() && cursorHook_.Installed() && sleepHook_.Installed() &&
         textHook_.Installed() && cursorPosHook_.Installed();
}

// Only the cursor position survives the reset. cursorReadable goes back to TRUE, so a test that
// wants GetCursorPos to fail must clear it after this call.
void FakeWindowSystem::Watch(UINT message) {
  POINT cursor = WindowSystem.cursor;
  WindowSystem = WindowSystemRecord{};
  WindowSystem.cursor = cursor;
  WindowSystem.watched = message;
}

// All zero until a test fills it. FakeWindowSystem does not reset it, so values stay from one test
// to the next.
Metrics fakeMetrics;

int WINAPI FakeGetSystemMetrics(int index) {
  switch (index) {
    case SM_XVIRTUALSCREEN: return fakeMetrics.x;
    case SM_YVIRTUALSCREEN: return fakeMetrics.y;
    case SM_CXVIRTUALSCREEN: return fakeMetrics.width;
    case SM_CYVIRTUALSCREEN: return fakeMetrics.height;
    case SM_CXSCREEN: return fakeMetrics.screenWidth;
    case SM_CYSCREEN: return fakeMetrics.screenHeight;
  }
  return 0;
}
