// The screen saver host's process-wide record. Each process makes at most one saver window, so the
// record keeps its load-time values until the mode changes them, and nothing resets it.
#pragma once
#include <windows.h>
#include <imm.h>

typedef BOOL(WINAPI* VerifyPasswordFn)(HWND saverWindow);
typedef HIMC(WINAPI* AssociateContextFn)(HWND window, HIMC context);

struct SaverStateRecord {
  HINSTANCE instance;
  BOOL isWin9x;             // Windows 95/98/Me: password and autoplay apply
  HWND saverWindow;
  BOOL isPreview;           // running as a child of the Display control panel's monitor picture
  BOOL isClosing;           // the close was granted; holds the verification answer unchanged
  BOOL isVerifying;         // a password dialog is up, nested in WM_CLOSE
  HMODULE passwordModule;
  VerifyPasswordFn verifyPassword;  // null when no password is in force
  UINT autoplayMessage;     // "QueryCancelAutoPlay", 0 when not registered
  HMODULE imeModule;
  AssociateContextFn associateContext;
  HIMC savedInputContext;
  POINT lastCursor;         // reference point of the mouse drift rule
  UINT mouseThreshold;      // largest drift, in pixels, that does not end the saver
  DWORD lastVerifyTick;     // end of the last verification; 0xFFFFFFFF for none yet
};

extern SaverStateRecord SaverState;
