// A saver with one fault planted, for the test kit's own test: its window covers the primary
// monitor alone, as if the system knew no virtual screen. The shipped placement, compiled here
// with the virtual screen's size read as 0.
#include <windows.h>

static int PrimaryOnlyMetrics(int index) {
  if (index == SM_CXVIRTUALSCREEN || index == SM_CYVIRTUALSCREEN) return 0;
  return GetSystemMetrics(index);
}

#define GetSystemMetrics PrimaryOnlyMetrics
#include "host/SaverPlacement.cpp"
#undef GetSystemMetrics
