// The configure mode's about box: dialog IDD_ABOUT with the product logo.
#pragma once
#include <windows.h>

// Called before the dialog is shown; the dialog is shown only when it answers nonzero.
BOOL PrepareAboutDialog(HINSTANCE instance);

// The dialog's procedure. It ends the dialog with 1 on every command and on WM_CLOSE.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
