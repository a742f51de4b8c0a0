// A saver with one fault planted, for the test kit's own test: a key no longer ends it. The rules
// that end the saver are the shipped ones, compiled here with their entry renamed; this file's
// SaverDefaultProc drops the keys before them. Linked ahead of the library, this object gives the
// program every name that host/SaverDefaultProc.cpp defines, so the library's copy stays out.
#include "host/Host.h"

LRESULT ShippedSaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define SaverDefaultProc ShippedSaverDefaultProc
#include "host/SaverDefaultProc.cpp"
#undef SaverDefaultProc

LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) return DefWindowProcA(window, message, wParam, lParam);
  return ShippedSaverDefaultProc(window, message, wParam, lParam);
}
