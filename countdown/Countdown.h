// The hibernation countdown: the program's own saver procedure and the power request it makes.
#pragma once
#include <windows.h>

struct CountdownStateRecord {
  LONG secondsLeft;         // the number shown; never negative
  bool hibernateArmed;      // cleared just before the one hibernate request
  BOOL hibernateFailed;     // the request reported failure; never cleared
  UINT_PTR timerId;
};

extern CountdownStateRecord CountdownState;

LRESULT HibernateSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool HibernateNow();
