// A recording stand-in for the system calls that a real saver window makes with a message, so that
// a test sees whether the system's default handling was reached, whether the cursor was hidden,
// what was drawn and slept.
#pragma once
#include <windows.h>

#include "tests/support/ImportHook.h"

// DefWindowProcA answers this, without the real default handling, for the watched message.
const LRESULT kDefaultResult = 0x5EED;

// What the fake window system saw, and how it answers.
struct WindowSystemRecord {
  UINT watched = 0xFFFFFFFF;   // the message whose default handling is replaced
  int defaults = 0;
  int cursorsHidden = 0;       // SetCursor(NULL)
  int sleeps = 0;
  DWORD sleptFor = 0xFFFFFFFF;
  LONG secondsAtSleep = -1;
  int lines = 0;               // TextOutA at (0, 0)
  POINT cursor = {0, 0};       // what GetCursorPos answers
  BOOL cursorReadable = TRUE;
};
extern WindowSystemRecord WindowSystem;

class FakeWindowSystem {
public:
  FakeWindowSystem();
  bool Installed() const;
  // Starts counting afresh and watches `message`.
  void Watch(UINT message);

private:
  ImportHook defaultHook_, cursorHook_, sleepHook_, textHook_, cursorPosHook_;
};

// What GetSystemMetrics tells of the monitors, for a test that hooks it with FakeGetSystemMetrics;
// every other metric is 0.
struct Metrics {
  int x, y, width, height;        // SM_XVIRTUALSCREEN to SM_CYVIRTUALSCREEN
  int screenWidth, screenHeight;  // SM_CXSCREEN, SM_CYSCREEN
};
extern Metrics fakeMetrics;
int WINAPI FakeGetSystemMetrics(int index);
