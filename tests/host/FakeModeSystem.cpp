/*
 * Points the system calls that a saver mode makes at fakes, which take their answers from the
 * global ModeSystem record and write into it what was asked. The constructor starts a fresh record
 * before it adds the hooks, so a test sets its answers after building the object and reads the
 * record after the run. Four fakes deal only with certain arguments and hand other calls to the
 * real function through the hook pointers below. Record and pointers are global, so two objects
 * alive at once would disturb each other.
 */
#include "tests/host/FakeModeSystem.h"

#include <string.h>

const HWND kForegroundWindow = reinterpret_cast<HWND>(0xF0F0);
const HWND kCreatedWindow = reinterpret_cast<HWND>(0x5A5A);
const HMODULE kFakeMpr = reinterpret_cast<HMODULE>(0x70000);
ModeSystemRecord ModeSystem;

// These point at hooks held by the FakeModeSystem object and are not owned here. Each is taken
// while more hooks are still to be added, so ImportHooks must keep its hooks in place as it grows.
static ImportHook* getProcHook;
static ImportHook* freeLibraryHook;
static ImportHook* clientRectHook;
static ImportHook* loadLibraryHook;

// The size is noted before the failure check, so a test can verify it even when platform is 0 and
// the call fails. On success only dwPlatformId is written; the other version fields keep what the
// caller put there.
static BOOL WINAPI FakeGetVersionExA(OSVERSIONINFOA* info) {
  ModeSystem.versionInfoSize = info->dwOSVersionInfoSize;
  if (!ModeSystem.platform) return FALSE;
  info->dwPlatformId = static_cast<DWORD>(ModeSystem.platform);
  return TRUE;
}

// Answers at once without running the dialog procedure. The template is kept as the bare pointer,
// because it may be a resource number and not readable text.
static INT_PTR WINAPI FakeDialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc,
                                          LPARAM param) {
  ++ModeSystem.dialogs;
  ModeSystem.dialogInstance = instance;
  ModeSystem.dialogTemplate = name;
  ModeSystem.dialogOwner = owner;
  ModeSystem.dialogProc = proc;
  ModeSystem.dialogParam = param;
  return ModeSystem.dialogResult;
}

static BOOL WINAPI FakeIsWindow(HWND window) { return ModeSystem.windows.count(window) != 0; }
static HWND WINAPI FakeGetForegroundWindow() { return kForegroundWindow; }

// Ignores class and title. The answer need not be in ModeSystem.windows, so a test can have a
// handle found that IsWindow then rejects.
static HWND WINAPI FakeFindWindowA(LPCSTR, LPCSTR) {
  ++ModeSystem.finds;
  return ModeSystem.runningSaver;
}

static BOOL WINAPI FakeSetForegroundWindow(HWND window) {
  ModeSystem.foregrounds.push_back(window);
  return TRUE;
}

static ATOM WINAPI FakeRegisterClassA(const WNDCLASSA*) {
  ++ModeSystem.registrations;
  return 0xC001;
}

// The title is copied, with null turned into an empty string because std::string cannot be
// assigned a null pointer. kCreatedWindow passes IsWindow only if the test adds it to
// ModeSystem.windows.
static HWND WINAPI FakeCreateWindowExA(DWORD, LPCSTR, LPCSTR title, DWORD, int, int, int, int,
                                       HWND parent, HMENU, HINSTANCE, LPVOID) {
  ++ModeSystem.creations;
  ModeSystem.createdParent = parent;
  ModeSystem.createdTitle = title ? title : "";
  return kCreatedWindow;
}

// The window has gone at once: the loop sees the quit message first.
static BOOL WINAPI FakeGetMessageA(MSG* message, HWND, UINT, UINT) {
  ++ModeSystem.loops;
  message->message = WM_QUIT;
  message->wParam = 0;
  return FALSE;
}

// The handles in ModeSystem.windows are made-up numbers that the real call would refuse, so they
// get a fixed area of 200 by 150.
static BOOL WINAPI FakeGetClientRect(HWND window, RECT* rect) {
  if (ModeSystem.windows.count(window)) {
    *rect = RECT{0, 0, 200, 150};
    return TRUE;
  }
  return clientRectHook->Original<decltype(&GetClientRect)>()(window, rect);
}

// Compares without regard to case. The length check comes first because n - m would wrap for a
// text shorter than the ending. For "C:\WINDOWS\mpr.dll" and "MPR.DLL", 18 - 7 starts the
// comparison at offset 11.
static bool EndsWith(const char* text, const char* end) {
  size_t n = strlen(text), m = strlen(end);
  return n >= m && _stricmp(text + n - m, end) == 0;
}

static HMODULE WINAPI FakeLoadLibraryA(LPCSTR name) {
  if (EndsWith(name, "MPR.DLL")) return kFakeMpr;
  // No password provider: the tails run as if none were configured.
  if (EndsWith(name, "PASSWORD.CPL")) return nullptr;
  return loadLibraryHook->Original<decltype(&LoadLibraryA)>()(name);
}

static DWORD WINAPI FakePwdChangePasswordA(LPCSTR provider, HWND owner, DWORD, LPVOID) {
  ++ModeSystem.passwordChanges;
  ModeSystem.passwordOwner = owner;
  ModeSystem.passwordProvider = provider;
  return 0;
}

// The name is compared only for the fake module. For other modules it may be an ordinal in place
// of a pointer, which strcmp must not read.
static FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
  if (module == kFakeMpr)
    return strcmp(name, "PwdChangePasswordA") == 0
               ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakePwdChangePasswordA))
               : nullptr;
  return getProcHook->Original<decltype(&GetProcAddress)>()(module, name);
}

// kFakeMpr was never loaded, so the real FreeLibrary must not see it.
static BOOL WINAPI FakeFreeLibrary(HMODULE module) {
  if (module == kFakeMpr) return TRUE;
  return freeLibraryHook->Original<decltype(&FreeLibrary)>()(module);
}

FakeModeSystem::FakeModeSystem() {
  ModeSystem = ModeSystemRecord{};
  auto add = [this](const char* module, const char* function, void* fake) {
    return &hooks_.Add(module, function, fake);
  };
  add("KERNEL32.dll", "GetVersionExA", reinterpret_cast<void*>(&FakeGetVersionExA));
  add("USER32.dll", "DialogBoxParamA", reinterpret_cast<void*>(&FakeDialogBoxParamA));
  add("USER32.dll", "IsWindow", reinterpret_cast<void*>(&FakeIsWindow));
  add("USER32.dll", "GetForegroundWindow", reinterpret_cast<void*>(&FakeGetForegroundWindow));
  add("USER32.dll", "FindWindowA", reinterpret_cast<void*>(&FakeFindWindowA));
  add("USER32.dll", "SetForegroundWindow", reinterpret_cast<void*>(&FakeSetForegroundWindow));
  add("USER32.dll", "RegisterClassA", reinterpret_cast<void*>(&FakeRegisterClassA));
  add("USER32.dll", "CreateWindowExA", reinterpret_cast<void*>(&FakeCreateWindowExA));
  add("USER32.dll", "GetMessageA", reinterpret_cast<void*>(&FakeGetMessageA));
  // From here on the hook is kept, because these four fakes pass some calls on to the original.
  // The ones above answer every call themselves.
  clientRectHook = add("USER32.dll", "GetClientRect", reinterpret_cast<void*>(&FakeGetClientRect));
  loadLibraryHook = add("KERNEL32.dll", "LoadLibraryA", reinterpret_cast<void*>(&FakeLoadLibraryA));
  getProcHook = add("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress));
  freeLibraryHook = add("KERNEL32.dll", "FreeLibrary", reinterpret_cast<void*>(&FakeFreeLibrary));
}

bool FakeModeSystem::Installed() const { return hooks_.Installed(); }
