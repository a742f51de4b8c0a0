// The 9x family's screen-saver password, through the system's password provider. Outside that
// family every operation here but VerifySaverPassword and ChangeSaverPassword returns at once.
#pragma once
#include <windows.h>

// The saver window's private request to verify the password: VerifySaverPassword sends it to the
// window from inside WM_CLOSE, and SaverDefaultProc answers it with the provider's verdict.
const UINT kPasswordRequest = WM_APP;

void LoadPasswordProvider();
void UnloadPasswordProvider();
void SetSaverRunning(BOOL running);
BOOL VerifySaverPassword(HWND saverWindow);
void ChangeSaverPassword(HWND owner);
