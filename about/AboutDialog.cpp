#include "about/AboutDialog.h"

#include <shellapi.h>

#include "about/HomePage.h"
#include "image/MbmImage.h"
#include "resources/ResourceIds.h"

namespace {

const MbmColour kOpaqueBlack = {0, 0, 0, 0};
const MbmColour kOpaqueWhite = {0, 255, 255, 255};

// The logo's mark is black as stored. On a pure black face it must be white to be seen, and it turns
// back when the face changes again; entry 0 tells which colouring the image has now.
void ApplyContrastRule(MbmImage& logo, COLORREF face) {
  if (!logo.palette) return;
  const MbmColour& wrong = face == 0 ? kOpaqueBlack : kOpaqueWhite;
  if (logo.palette[0] == wrong) logo.ApplyColourOp(Invert, 0, 0);
}

void LoadLogo(MbmImage& logo) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_LOGO), RT_MBM);
  if (!found) return;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return;
  const unsigned char* blob = static_cast<const unsigned char*>(LockResource(loaded));
  logo.Load(blob, SizeofResource(module, found));
}

// The logo sits centred near the top of the box, this many pixels below the edge of its client area.
const int kLogoTop = 7;

void PaintLogo(HWND dialog, MbmImage& logo) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  if (!dc) return;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  ApplyContrastRule(logo, face);
  // Made anew on every paint, so that the field always takes the face colour of the moment.
  HBITMAP bitmap = logo.CreateDibSection(face, false);
  if (bitmap) {
    HDC memory = CreateCompatibleDC(dc);
    if (memory) {
      HGDIOBJ kept = SelectObject(memory, bitmap);
      RECT client;
      GetClientRect(dialog, &client);
      BitBlt(dc, (client.right - logo.width) / 2, kLogoTop, logo.width, logo.height, memory, 0, 0, SRCCOPY);
      SelectObject(memory, kept);
      DeleteDC(memory);
    }
    DeleteObject(bitmap);
  }
  EndPaint(dialog, &paint);
}

}  // namespace

// The hook before the dialog is made, where a dialog with controls of its own would register their
// window classes and answer FALSE when it could not. This one has only the system's button, so there
// is nothing to prepare and the dialog is always shown.
BOOL PrepareAboutDialog(HINSTANCE) { return TRUE; }

// Returns FALSE for every message, WM_INITDIALOG included: the dialog manager then sets no initial
// focus and does its default processing after each of them.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  // The process ends with ExitProcess, which runs no static destructors, so the dialog releases the
  // logo itself when it closes.
  static MbmImage logo;
  switch (message) {
    case WM_INITDIALOG:
      LoadLogo(logo);
      return FALSE;
    case WM_PAINT:
      PaintLogo(dialog, logo);
      return FALSE;
    case WM_CLOSE:
    case WM_COMMAND:
      logo.Release();
      EndDialog(dialog, 1);
      return FALSE;
    case WM_LBUTTONUP:
      ShellExecuteA(dialog, "open", DORMALUX_HOME_PAGE, nullptr, nullptr, SW_SHOW);
      return FALSE;
  }
  return FALSE;
}
