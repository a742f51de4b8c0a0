// A saver with one fault planted, for the test kit's own test: its window shows the pointer. The
// shipped window procedure, compiled here with each of its SetCursor calls setting the arrow; the
// saver procedure still hides it on WM_SETCURSOR, so it shows again at the next paint.
#include <windows.h>

static HCURSOR ShowArrow(HCURSOR) { return SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }

#define SetCursor ShowArrow
#include "host/SaverWindow.cpp"
#undef SetCursor
