// A saver with one fault planted, for the test kit's own test: its window is not topmost. The
// shipped window procedure and placement, compiled here so that the window is made, kept and put
// back in the band of ordinary windows; another program's push still puts it back there.
#include "host/Host.h"

#undef HWND_TOPMOST
#define HWND_TOPMOST HWND_NOTOPMOST
#define kFullScreenExStyle 0L
#include "host/SaverPlacement.cpp"
#include "host/SaverWindow.cpp"
