// A recording stand-in for the system calls that the modes reach, so that SaverMain can run any
// tail without a real window, dialog or message loop. Each mode leaves a record of what it asked
// for.
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/ImportHook.h"

extern const HWND kForegroundWindow;   // what GetForegroundWindow answers
extern const HWND kCreatedWindow;      // what CreateWindowExA answers
extern const HMODULE kFakeMpr;

struct ModeSystemRecord {
  // How the fake system answers.
  std::set<HWND> windows;             // the handles IsWindow accepts
  HWND runningSaver = nullptr;        // what FindWindowA answers
  int platform = VER_PLATFORM_WIN32_NT;  // 0: GetVersionExA fails
  INT_PTR dialogResult = 1;

  // What the modes did.
  DWORD versionInfoSize = 0;
  int dialogs = 0;
  HINSTANCE dialogInstance = nullptr;
  LPCSTR dialogTemplate = nullptr;
  HWND dialogOwner = nullptr;
  DLGPROC dialogProc = nullptr;
  LPARAM dialogParam = -1;
  int finds = 0;
  std::vector<HWND> foregrounds;      // every SetForegroundWindow
  int registrations = 0;
  int creations = 0;
  HWND createdParent = nullptr;
  std::string createdTitle;
  int loops = 0;                      // GetMessageA calls
  int passwordChanges = 0;
  HWND passwordOwner = nullptr;
  std::string passwordProvider;
};
extern ModeSystemRecord ModeSystem;

// Installs every fake for its lifetime and starts a fresh record.
class FakeModeSystem {
public:
  FakeModeSystem();
  bool Installed() const;

private:
  ImportHooks hooks_;
};
