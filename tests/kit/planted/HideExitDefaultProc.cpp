// A saver with one fault planted, for the test kit's own test: hidden by another program, it ends
// with -1. The shipped rules, compiled here with their entry renamed; its own close, which hides
// the window too, is left alone.
#include "host/Host.h"
#include "host/SaverState.h"

LRESULT ShippedSaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define SaverDefaultProc ShippedSaverDefaultProc
#include "host/SaverDefaultProc.cpp"
#undef SaverDefaultProc

LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW && !wParam && !SaverState.isEnding && !SaverState.isPreview)
    ExitProcess(static_cast<UINT>(-1));
  return ShippedSaverDefaultProc(window, message, wParam, lParam);
}
