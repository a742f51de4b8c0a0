#include "about/AboutDialog.h"

BOOL PrepareAboutDialog(HINSTANCE) { return TRUE; }

INT_PTR CALLBACK AboutDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
