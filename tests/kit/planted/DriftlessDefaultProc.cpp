// A saver with one fault planted, for the test kit's own test: a drift of 5 pixels does not end
// it; one of 6 does. The shipped rules, compiled here with their entry renamed, meet a threshold
// one pixel higher.
#include "host/Host.h"
#include "host/SaverState.h"

LRESULT ShippedSaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define SaverDefaultProc ShippedSaverDefaultProc
#include "host/SaverDefaultProc.cpp"
#undef SaverDefaultProc

LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_MOUSEMOVE) return ShippedSaverDefaultProc(window, message, wParam, lParam);
  ++SaverState.mouseThreshold;
  LRESULT result = ShippedSaverDefaultProc(window, message, wParam, lParam);
  --SaverState.mouseThreshold;
  return result;
}
