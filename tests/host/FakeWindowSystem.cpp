#include "tests/host/WindowProbe.h"

#include "countdown/Countdown.h"

HookedCallsRecord HookedCalls;
static ImportHook* defaultHook;
static ImportHook* cursorHook;
static ImportHook* textHook;

static LRESULT WINAPI FakeDefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == HookedCalls.watched) {
    ++HookedCalls.defaults;
    return kDefaultResult;
  }
  return defaultHook->Original<decltype(&DefWindowProcA)>()(window, message, wParam, lParam);
}

static HCURSOR WINAPI FakeSetCursor(HCURSOR cursor) {
  if (!cursor) ++HookedCalls.cursorsHidden;
  return cursorHook->Original<decltype(&SetCursor)>()(cursor);
}

static void WINAPI FakeSleep(DWORD ms) {
  ++HookedCalls.sleeps;
  HookedCalls.sleptFor = ms;
  HookedCalls.secondsAtSleep = CountdownState.secondsLeft;
}

static BOOL WINAPI FakeTextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  if (x == 0 && y == 0) ++HookedCalls.lines;
  return textHook->Original<decltype(&TextOutA)>()(dc, x, y, text, length);
}

static BOOL WINAPI FakeGetCursorPos(POINT* point) {
  if (!HookedCalls.cursorReadable) return FALSE;
  *point = HookedCalls.cursor;
  return TRUE;
}

WindowProbe::WindowProbe()
    : defaultHook_("USER32.dll", "DefWindowProcA", reinterpret_cast<void*>(&FakeDefWindowProcA)),
      cursorHook_("USER32.dll", "SetCursor", reinterpret_cast<void*>(&FakeSetCursor)),
      sleepHook_("KERNEL32.dll", "Sleep", reinterpret_cast<void*>(&FakeSleep)),
      textHook_("GDI32.dll", "TextOutA", reinterpret_cast<void*>(&FakeTextOutA)),
      cursorPosHook_("USER32.dll", "GetCursorPos", reinterpret_cast<void*>(&FakeGetCursorPos)) {
  HookedCalls = HookedCallsRecord{};
  defaultHook = &defaultHook_;
  cursorHook = &cursorHook_;
  textHook = &textHook_;
}

bool WindowProbe::Installed() const {
  return defaultHook_.Installed() && cursorHook_.Installed() && sleepHook_.Installed() &&
         textHook_.Installed() && cursorPosHook_.Installed();
}

void WindowProbe::Watch(UINT message) {
  POINT cursor = HookedCalls.cursor;
  HookedCalls = HookedCallsRecord{};
  HookedCalls.cursor = cursor;
  HookedCalls.watched = message;
}
