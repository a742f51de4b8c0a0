#include "host/PasswordProvider.h"

#include "host/SaverState.h"

typedef DWORD(WINAPI* ChangePasswordFn)(LPCSTR provider, HWND owner, DWORD reserved1, LPVOID reserved2);

static const DWORD kVerifyHoldMs = 200;

// Loads one of the system's own modules by its full path in the system directory. A module of the
// same name placed beside the program or in the current folder would otherwise be found first and
// run inside the saver, where it could answer the password check itself.
static HMODULE LoadSystemModule(const char* name) {
  char path[MAX_PATH + 16];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  if (path[length - 1] != '\\') path[length++] = '\\';
  for (const char* c = name; *c; ++c) path[length++] = *c;
  path[length] = '\0';
  return LoadLibraryA(path);
}

void LoadPasswordProvider() {
  if (!SaverState.isWin9x) return;
  if (SaverState.passwordModule) UnloadPasswordProvider();

  HKEY key;
  if (RegOpenKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &key) != ERROR_SUCCESS) return;

  // Cleared first, so that data shorter than four bytes counts by the bytes it has.
  DWORD usePassword = 0;
  DWORD size = sizeof usePassword;
  if (RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(&usePassword), &size) == ERROR_SUCCESS &&
      usePassword != 0) {
    SaverState.passwordModule = LoadSystemModule("PASSWORD.CPL");
    if (SaverState.passwordModule) {
      SaverState.verifyPassword = reinterpret_cast<VerifyPasswordFn>(
          reinterpret_cast<void*>(GetProcAddress(SaverState.passwordModule, "VerifyScreenSavePwd")));
      // The system hears that a saver runs only while there is a function to ask.
      if (SaverState.verifyPassword) {
        SetSaverRunning(TRUE);
      } else {
        UnloadPasswordProvider();
      }
    }
  }
  RegCloseKey(key);
}

void UnloadPasswordProvider() {
  if (!SaverState.isWin9x || !SaverState.passwordModule) return;
  FreeLibrary(SaverState.passwordModule);
  SaverState.passwordModule = nullptr;
  if (SaverState.verifyPassword) {
    SaverState.verifyPassword = nullptr;
    SetSaverRunning(FALSE);
  }
}

void SetSaverRunning(BOOL running) {
  if (!SaverState.isWin9x) return;
  BOOL previous;
  SystemParametersInfoA(SPI_SCREENSAVERRUNNING, static_cast<UINT>(running), &previous, 0);
}

BOOL VerifySaverPassword(HWND saverWindow) {
  if (SaverState.isVerifying || SaverState.isClosing) return 0;
  if (!SaverState.verifyPassword) {
    SaverState.isClosing = 1;
    return 1;
  }

  // Closes asked for right after a refused password (the key that dismissed the dialog, a mouse
  // already moving again) must not bring the dialog straight back. The difference wraps with the
  // tick count.
  DWORD now = GetTickCount();
  if (SaverState.lastVerifyTick != kNoVerifyTick && now - SaverState.lastVerifyTick < kVerifyHoldMs)
    return SaverState.isClosing;

  SaverState.isVerifying = 1;
  // Ticks already waiting would reach the countdown at once inside the dialog's own loop. Each
  // call takes one; two cover the tick that the timer holds ready and one already in the queue.
  MSG dropped;
  PeekMessageA(&dropped, saverWindow, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
  PeekMessageA(&dropped, saverWindow, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);

  // Sent, not posted: the provider's dialog runs inside this call, nested in WM_CLOSE.
  LRESULT answer = SendMessageA(saverWindow, kPasswordRequest, 0, 0);
  SaverState.isClosing = static_cast<BOOL>(answer);
  SaverState.isVerifying = 0;
  // Stamped before the foreground is taken back: a close that arrives inside that call already
  // meets the hold.
  SaverState.lastVerifyTick = GetTickCount();
  if (!answer) {
    SetCursor(nullptr);
    // Activation changes are ignored while the dialog is up, so a program that came forward
    // meanwhile would keep the keyboard behind the black screen: every key would go to it, and
    // none would ask for the password again. The window may have been destroyed meanwhile.
    if (IsWindow(saverWindow) && GetForegroundWindow() != saverWindow) SetForegroundWindow(saverWindow);
  }
  return SaverState.isClosing;
}

void ChangeSaverPassword(HWND owner) {
  HMODULE mpr = LoadSystemModule("MPR.DLL");
  if (!mpr) return;
  ChangePasswordFn changePassword = reinterpret_cast<ChangePasswordFn>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  if (changePassword) changePassword("SCRSAVE", owner, 0, nullptr);
  FreeLibrary(mpr);
}
