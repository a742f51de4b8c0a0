#include "host/PasswordProvider.h"

#include "host/SaverState.h"

void LoadPasswordProvider() {
  if (!SaverState.isWin9x) return;
}

void UnloadPasswordProvider() {
  if (!SaverState.isWin9x || !SaverState.passwordModule) return;
}

void SetSaverRunning(BOOL) {
  if (!SaverState.isWin9x) return;
}

BOOL VerifySaverPassword(HWND) {
  if (SaverState.isVerifying || SaverState.isClosing) return 0;
  if (!SaverState.verifyPassword) {
    SaverState.isClosing = 1;
    return 1;
  }
  return 0;
}

void ChangeSaverPassword(HWND) {}
