// The configure mode's about box: dialog 2003 with the product logo.
#pragma once
#include <windows.h>

BOOL PrepareAboutDialog(HINSTANCE instance);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
