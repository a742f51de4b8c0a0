// PASSWORD.CPL for the end-to-end tests: "VerifyScreenSavePwd" asks in a real modal dialog owned
// by the window it is given, as the system's provider does, so the saver's nested message loop is
// a real one. The dialog "Dormalux test password" has the buttons Grant (IDOK, the default) and
// Refuse (IDCANCEL); whichever the test presses is the answer. Each call is logged (TestLog.h):
//   verify begin saver=HWND tick=T
//   verify dialog owner=HWND
//   verify end answer=N tick=T
#include <windows.h>

#include <string.h>

#include "tests/e2e/win9x/TestLog.h"

namespace {

HINSTANCE self;

// A dialog template in memory: the header, no menu, the default class, the title, then each
// item aligned to four bytes.
class Template {
public:
  void Word(WORD w) { bytes_[size_++] = static_cast<BYTE>(w), bytes_[size_++] = static_cast<BYTE>(w >> 8); }
  void Dword(DWORD d) { Word(LOWORD(d)), Word(HIWORD(d)); }
  void Text(const char* text) {
    do Word(static_cast<BYTE>(*text)); while (*text++);
  }
  void Align() { while (size_ % 4) bytes_[size_++] = 0; }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const char* text) {
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Word(id);
    Word(0xFFFF), Word(atom);
    Text(text);
    Word(0);
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_); }
  alignas(4) BYTE bytes_[1024] = {};
  size_t size_ = 0;
};

const WORD kButton = 0x0080;
const WORD kStatic = 0x0082;

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      AppendTestLog("verify dialog owner=%lu", static_cast<unsigned long>(
                                                   reinterpret_cast<UINT_PTR>(GetWindow(dialog, GW_OWNER))));
      SetForegroundWindow(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = module;
  return TRUE;
}

extern "C" BOOL WINAPI VerifyScreenSavePwd(HWND saver) {
  AppendTestLog("verify begin saver=%lu tick=%lu",
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(saver)), GetTickCount());
  static Template t;
  if (t.size_ == 0) {
    t.Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER);
    t.Dword(WS_EX_TOPMOST);
    t.Word(3);  // items
    t.Word(0), t.Word(0), t.Word(160), t.Word(60);
    t.Word(0), t.Word(0);
    t.Text("Dormalux test password");
    t.Word(8), t.Text("MS Shell Dlg");
    t.Item(SS_LEFT, 8, 8, 144, 12, 0xFFFF, kStatic, "Screen saver password");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 36, 50, 14, IDOK, kButton, "Grant");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 90, 36, 50, 14, IDCANCEL, kButton, "Refuse");
  }
  INT_PTR answer = DialogBoxIndirectParamA(self, t.Get(), saver,
                                           PasswordDialogProc, 0);
  if (answer < 0) answer = 0;
  AppendTestLog("verify end answer=%ld tick=%lu", static_cast<long>(answer), GetTickCount());
  return static_cast<BOOL>(answer);
}
