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
