#include "about/AboutDialog.h"
#include "host/FaultGuard.h"
#include "host/Host.h"
#include "host/PasswordProvider.h"
#include "host/SaverState.h"
#include "resources/ResourceIds.h"

static const char* SkipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

HWND ParseWindowHandle(const char* text) {
  UINT value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<UINT>(*text - '0');
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
}

// The window named on the command line when there is one, else the one the user works in.
static HWND OwnerOrForeground(HWND owner) {
  return owner && IsWindow(owner) ? owner : GetForegroundWindow();
}

int RunPreview(const char* text) {
  HWND parent = ParseWindowHandle(text);
  if (!parent || !IsWindow(parent)) return -1;
  return RunSaverWindow(parent);
}

int ShowAboutDialog(HWND owner) {
  if (!PrepareAboutDialog(SaverState.instance)) return 0;
  return static_cast<int>(DialogBoxParamA(SaverState.instance, MAKEINTRESOURCEA(IDD_ABOUT), owner,
                                          AboutDialogProc, 0));
}

int RunChangePassword(const char* text) {
  ChangeSaverPassword(OwnerOrForeground(ParseWindowHandle(text)));
  return 0;
}

// Only the first byte that is not a space, minus or slash names the mode.
static int RunMode(const char* tail) {
  for (;; ++tail) {
    switch (static_cast<signed char>(*tail)) {
      case ' ':
      case '-':
      case '/':
        continue;
      case '\0':
        return ShowAboutDialog(nullptr);
      case 'S':
      case 's':
        return RunSaverWindow(nullptr);
      case 'P':
      case 'p':
      case 'L':
      case 'l':
        return RunPreview(SkipSpaces(tail + 1));
      case 'C':
      case 'c':
        // The owner's number counts only directly after a colon.
        return ShowAboutDialog(OwnerOrForeground(tail[1] == ':' ? ParseWindowHandle(tail + 2) : nullptr));
      case 'A':
      case 'a':
        if (!SaverState.isWin9x) return -1;
        return RunChangePassword(SkipSpaces(tail + 1));
      default:
        return -1;
    }
  }
}

int SaverMain(HINSTANCE instance, const char* tail) {
  SaverState.instance = instance;
  OSVERSIONINFOA version;
  version.dwOSVersionInfoSize = sizeof version;
  SaverState.isWin9x = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;

  FaultGuard guard;
  if (__builtin_setjmp(guard.resume)) {
    LeaveFaultGuard(&guard);
    SetSaverRunning(FALSE);
    // A fault ends the process with its exception code, so that it is not taken for a mode's result.
    return static_cast<int>(guard.faultCode);
  }
  EnterFaultGuard(&guard);
  int result = RunMode(tail);
  LeaveFaultGuard(&guard);
  return result;
}
