#include "countdown/Countdown.h"
#include "host/Host.h"

static const LONG kNarrowWidth = 320;
static const LONG kNarrowCount = 0x1FFFFFFF;  // never runs out: a preview must not hibernate

static void StartCountdown(HWND window) {
  CountdownState.timerId = SetTimer(window, 1, 1000, nullptr);
  RECT client;
  GetClientRect(window, &client);
  if (client.right < kNarrowWidth) CountdownState.secondsLeft = kNarrowCount;
}

static void Tick(HWND window) {
  if (CountdownState.secondsLeft > 0) {
    --CountdownState.secondsLeft;
  } else if (CountdownState.hibernateArmed) {
    CountdownState.hibernateArmed = false;
    if (!HibernateNow()) CountdownState.hibernateFailed = TRUE;
  }
  // No erase: the new line's opaque cells, trailing blanks included, cover the old one.
  InvalidateRect(window, nullptr, FALSE);
}

static void PaintCountdown(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  char line[64];
  int length = wsprintfA(line, "Hibernating in %d seconds...  ", CountdownState.secondsLeft);
  if (CountdownState.secondsLeft == 1) line[length - 6] = '.';  // "1 second....  ", same width
  TextOutA(dc, 0, 0, line, length);
  if (CountdownState.hibernateFailed) {
    SIZE extent;
    GetTextExtentPoint32A(dc, line, length, &extent);
    TextOutA(dc, 0, extent.cy, "Hibernate() failed.", 19);
  }
  EndPaint(window, &paint);
}

LRESULT HibernateSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      StartCountdown(window);
      return 0;
    case WM_TIMER:
      Tick(window);
      return 0;
    case WM_PAINT:
      PaintCountdown(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, CountdownState.timerId);
      PostQuitMessage(0);
      return 0;
  }
  return SaverDefaultProc(window, message, wParam, lParam);
}
