#include "countdown/Countdown.h"
#include "host/Host.h"
#include "host/SaverState.h"

static const UINT_PTR kTimerId = 1;
static const UINT kTickMs = 1000;
static const LONG kNarrowWidth = 320;
static const LONG kNarrowCount = 0x1FFFFFFF;  // never runs out in a small window
static const char kFailedLine[] = "Hibernate() failed.";

static void StartCountdown(HWND window) {
  CountdownState.timerId = SetTimer(window, kTimerId, kTickMs, nullptr);
  // Should the system not tell the size, the width 0 gives the count that never runs out.
  RECT client = {0, 0, 0, 0};
  GetClientRect(window, &client);
  if (client.right < kNarrowWidth) CountdownState.secondsLeft = kNarrowCount;
}

static void Tick(HWND window) {
  if (CountdownState.secondsLeft > 0) {
    --CountdownState.secondsLeft;
  } else if (CountdownState.hibernateArmed && !SaverState.isPreview) {
    // A preview counts down in the Display control panel, whatever its size, while the user is
    // only choosing a screen saver: it never asks for hibernation.
    CountdownState.hibernateArmed = false;
    if (!HibernateNow()) CountdownState.hibernateFailed = TRUE;
  }
  // No erase: the new line's opaque cells, trailing blanks included, cover the old one.
  InvalidateRect(window, nullptr, FALSE);
}

POINT CountdownTextOrigin(POINT clientOnScreen) {
  POINT origin = {clientOnScreen.x < 0 ? -clientOnScreen.x : 0,
                  clientOnScreen.y < 0 ? -clientOnScreen.y : 0};
  return origin;
}

static void PaintCountdown(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  // On several monitors the full-screen window covers them all, and its corner may lie on none;
  // screen (0, 0) is always the primary monitor's corner, where the user looks.
  POINT origin = {0, 0};
  if (!SaverState.isPreview) {
    ClientToScreen(window, &origin);
    origin = CountdownTextOrigin(origin);
  }
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  char line[64];
  int length = wsprintfA(line, "Hibernating in %d seconds...  ", CountdownState.secondsLeft);
  if (CountdownState.secondsLeft == 1) line[length - 6] = '.';  // "1 second....  ", same width
  TextOutA(dc, origin.x, origin.y, line, length);
  if (CountdownState.hibernateFailed) {
    // Unmeasured, the line goes to the top rather than to an undefined height.
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, line, length, &extent);
    TextOutA(dc, origin.x, origin.y + extent.cy, kFailedLine, sizeof kFailedLine - 1);
  }
  EndPaint(window, &paint);
}

LRESULT HibernateSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      StartCountdown(window);
      return 0;
    case WM_TIMER:
      // Every tick counts, whatever its id: the window runs no other timer, so there is nothing to
      // tell apart, and a test of the id could only stop the countdown.
      Tick(window);
      return 0;
    case WM_PAINT:
      PaintCountdown(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, CountdownState.timerId);
      // The host has posted its quit already; this one keeps the procedure whole without it.
      // The loop ends at the first, and the second is never taken.
      PostQuitMessage(0);
      return 0;
  }
  return SaverDefaultProc(window, message, wParam, lParam);
}
