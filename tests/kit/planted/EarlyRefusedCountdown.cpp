// A saver with one fault planted, for the test kit's own test: while its count shows 115 seconds,
// it makes its hibernate request, which is refused, as Windows refuses it for the kit's token
// (under Wine, whose power request always succeeds, the refusal is planted with it). The shipped
// countdown, compiled here with its procedure renamed; the planted request comes at the 5th tick.
#include "countdown/Countdown.h"

LRESULT ShippedHibernateSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define HibernateSaverProc ShippedHibernateSaverProc
#include "countdown/HibernateSaverProc.cpp"
#undef HibernateSaverProc

static void RefusedRequest() {
  CountdownState.hibernateArmed = false;
  CountdownState.hibernateFailed = TRUE;
}

LRESULT HibernateSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && CountdownState.secondsLeft == 116 && CountdownState.hibernateArmed) RefusedRequest();
  return ShippedHibernateSaverProc(window, message, wParam, lParam);
}
