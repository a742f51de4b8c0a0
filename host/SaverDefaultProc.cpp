#include "host/Host.h"
#include "host/PasswordProvider.h"
#include "host/SaverState.h"

bool IsPress(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return true;
  }
  return false;
}

// How soon after a display change the system's own move of the cursor comes.
static const DWORD kSystemMoveMs = 1000;

static void PostClose(HWND window) {
  PostMessageA(window, WM_CLOSE, 0, 0);
}

// |to - from| in wrapping 32-bit arithmetic.
static UINT Distance(LONG from, LONG to) {
  UINT d = static_cast<UINT>(to) - static_cast<UINT>(from);
  return static_cast<LONG>(d) < 0 ? 0u - d : d;
}

// Small drifts add up: the distance is always taken from the reference point.
static void ApplyMovementRule(HWND window) {
  // Should the position be unreadable, measure no movement rather than an undefined one.
  POINT now = SaverState.lastCursor;
  GetCursorPos(&now);
  // Right after a display change the system may move the cursor onto a monitor that is still
  // there, and the movement that it reports is its own; a later one is the user's again.
  if (SaverState.isDisplayChanged) {
    if (GetTickCount() - SaverState.displayChangeTick < kSystemMoveMs) {
      SaverState.lastCursor = now;
      return;
    }
    SaverState.isDisplayChanged = FALSE;
  }
  UINT d = Distance(SaverState.lastCursor.x, now.x) + Distance(SaverState.lastCursor.y, now.y);
  if (d > SaverState.mouseThreshold) {
    PostClose(window);
    SaverState.lastCursor = now;
  }
}

// Returns true when the message is answered here without the default handling.
static bool ApplyInputRules(HWND window, UINT message, WPARAM wParam, LRESULT* result) {
  switch (message) {
    case WM_SHOWWINDOW:
      if (wParam) SetCursor(nullptr);
      break;
    case WM_ACTIVATEAPP:
      if (!wParam) PostClose(window);
      break;
    case WM_SETCURSOR:
      SetCursor(nullptr);
      *result = 1;
      return true;
    case WM_POWER:
      if (wParam == PWR_CRITICALRESUME) PostClose(window);
      break;
    case WM_POWERBROADCAST:
      // A laptop on battery reports its level again and again, and a low battery is when
      // hibernating matters most: neither report may end the count. Every other one does,
      // the suspend and resume notices among them.
      if (wParam != PBT_APMPOWERSTATUSCHANGE && wParam != PBT_APMBATTERYLOW) PostClose(window);
      break;
    case WM_MOUSEMOVE:
      ApplyMovementRule(window);
      break;
    default:
      if (IsPress(message)) PostClose(window);
      break;
  }
  return false;
}

LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!SaverState.isPreview && !SaverState.isClosing) {
    if (message == WM_CLOSE) {
      if (SaverState.isWin9x && !VerifySaverPassword(window)) {
        GetCursorPos(&SaverState.lastCursor);
        return 0;
      }
      // Granted: the default handling hides the window before it destroys it, and the guard that
      // keeps the window on the screen must let that hide through.
      SaverState.isEnding = TRUE;
    } else if (message == kPasswordRequest) {
      if (SaverState.isWin9x) return SaverState.verifyPassword ? SaverState.verifyPassword(window) : 1;
    } else if (!SaverState.isVerifying) {
      LRESULT result;
      if (ApplyInputRules(window, message, wParam, &result)) return result;
    }
  }
  if (SaverState.autoplayMessage && message == SaverState.autoplayMessage) {
    // Cancel the inserted medium's autoplay exactly when a password guards the screen.
    PostClose(window);
    return SaverState.verifyPassword ? 1 : 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
