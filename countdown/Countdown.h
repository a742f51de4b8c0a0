// The hibernation countdown: the program's own saver procedure and the power request it makes.
#pragma once
#include <windows.h>

// Set up by the loader from the program's image, like the host's record.
struct CountdownStateRecord {
  LONG secondsLeft = 120;        // the number shown; never negative
  bool hibernateArmed = true;    // cleared just before the one hibernate request
  BOOL hibernateFailed = FALSE;  // the request reported failure; never cleared
  UINT_PTR timerId = 0;
};

extern CountdownStateRecord CountdownState;

LRESULT HibernateSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool HibernateNow();
// Where the full-screen window's lines start, in client pixels, for a client area whose top-left
// corner is at clientOnScreen: the point at screen (0, 0), or the window's own corner when the
// window starts right of or below it.
POINT CountdownTextOrigin(POINT clientOnScreen);
