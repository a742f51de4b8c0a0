// The screen saver host: start-up and mode dispatch, the saver window, its default handling.
#pragma once
#include <windows.h>

// The horizontal wheel is newer than the headers that the program is built with (WINVER 0x0500);
// systems without it never send it.
#ifndef WM_MOUSEHWHEEL
#define WM_MOUSEHWHEEL 0x020E
#endif

// Start-up and mode dispatch.
extern "C" void SaverEntry();
const char* FindCommandTail(const char* commandLine);  // the text behind the program's name
int SaverMain(HINSTANCE instance, const char* tail);
HWND ParseWindowHandle(const char* text);
int RunPreview(const char* text);
int ShowAboutDialog(HWND owner);
int RunChangePassword(const char* text);

// The saver window.
int RunSaverWindow(HWND parent);
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The full-screen window as it is made, and as it stays whatever another program does to it:
// the virtual screen, shown and drawing, these styles exactly, no region, no parent or owner,
// topmost and first. kPlacementRequest is the window's private request to put itself back;
// WM_APP itself is its password request (kPasswordRequest).
const LONG kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
const LONG kFullScreenExStyle = WS_EX_TOPMOST;
const UINT kPlacementRequest = WM_APP + 1;
RECT FullScreenRect();
void PlaceFullScreen(HWND window);
bool IsPlacedFullScreen(HWND window);
// The one entry from the window procedure for the messages through which the full-screen window
// can change, and for its tick's check. True when the message is answered here, with 0.
bool KeepFullScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The rules that end the saver: where the saver procedure sends what it does not handle.
LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The presses that end the saver: a key, a mouse button, a turn of either wheel. Once the close has
// been granted, the window procedure drops them, as it drops mouse movement.
bool IsPress(UINT message);
