// The screen saver host's process-wide record. Each process makes at most one saver window, so the
// record keeps its load-time values until the mode changes them, and nothing resets it.
#pragma once
#include <windows.h>
#include <imm.h>

typedef BOOL(WINAPI* VerifyPasswordFn)(HWND saverWindow);
typedef HIMC(WINAPI* AssociateContextFn)(HWND window, HIMC context);

const DWORD kNoVerifyTick = 0xFFFFFFFF;  // lastVerifyTick before the first verification has ended

// Every starting value is a constant, so the loader sets the record up from the program's image:
// no C runtime runs before SaverEntry to do it.
struct SaverStateRecord {
  HINSTANCE instance = nullptr;
  BOOL isWin9x = FALSE;              // Windows 95/98/Me: password and autoplay apply
  HWND saverWindow = nullptr;
  BOOL isPreview = FALSE;            // running as a child of the Display control panel's monitor picture
  BOOL isClosing = FALSE;            // the close was granted; holds the verification answer unchanged
  BOOL isVerifying = FALSE;          // a password dialog is up, nested in WM_CLOSE
  BOOL isQuitPosted = FALSE;         // the host has posted the quit message that ends the loop
  BOOL isPlacing = FALSE;            // the saver places its own window: what it asks goes through
  BOOL isEnding = FALSE;             // the close went ahead: the window is being destroyed
  HMODULE passwordModule = nullptr;
  VerifyPasswordFn verifyPassword = nullptr;  // null when no password is in force
  UINT autoplayMessage = 0;          // "QueryCancelAutoPlay", 0 when not registered
  HMODULE imeModule = nullptr;
  AssociateContextFn associateContext = nullptr;
  HIMC savedInputContext = nullptr;
  POINT lastCursor = {0, 0};         // reference point of the mouse drift rule
  RECT screen = {0, 0, 0, 0};        // the virtual screen that the full-screen window covers
  HRGN regionProbe = nullptr;        // receives a window region, should another program set one
  BOOL isDisplayChanged = FALSE;     // cursor positions soon after it become the reference point
  DWORD displayChangeTick = 0;       // when the display last changed
  UINT mouseThreshold = 4;           // largest drift, in pixels, that does not end the saver
  DWORD lastVerifyTick = kNoVerifyTick;  // when the last verification ended
};

extern SaverStateRecord SaverState;
