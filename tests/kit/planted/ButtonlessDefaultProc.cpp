// A saver with one fault planted, for the test kit's own test: no mouse button and no wheel ends
// it. Built as KeylessDefaultProc.cpp is, from the shipped rules with their entry renamed.
#include "host/Host.h"

LRESULT ShippedSaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define SaverDefaultProc ShippedSaverDefaultProc
#include "host/SaverDefaultProc.cpp"
#undef SaverDefaultProc

LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsPress(message) && message != WM_KEYDOWN && message != WM_SYSKEYDOWN)
    return DefWindowProcA(window, message, wParam, lParam);
  return ShippedSaverDefaultProc(window, message, wParam, lParam);
}
