// The 9x family's screen-saver password, through the system's password provider. Outside that
// family every operation here but VerifySaverPassword and ChangeSaverPassword returns at once.
#pragma once
#include <windows.h>

void LoadPasswordProvider();
void UnloadPasswordProvider();
void SetSaverRunning(BOOL running);
BOOL VerifySaverPassword(HWND saverWindow);
void ChangeSaverPassword(HWND owner);
