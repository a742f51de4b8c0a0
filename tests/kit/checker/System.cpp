// What the checker reads of the system: the family, the monitors and their scaling, and whether the
// desktop can be driven at all (a locked computer, a service's session and a secure desktop cannot).
#include "tests/kit/checker/Checker.h"

#include <wincrypt.h>

#include "tests/support/SaverNames.h"

// Not in the headers of the oldest system that the program is built for; looked up by name.
#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif
#ifndef PROV_RSA_AES
// The provider type that Sha256 asks for, because the older RSA providers have no SHA-256.
#define PROV_RSA_AES 24
#endif

namespace {

// Finding the function at run time lets the checker start on a Windows that does not export it;
// the caller gets null and takes another way. The module is never freed, so the pointer stays
// good. F may also be void*, when a caller only asks whether the name exists.
template <typename F> F SystemProc(const char* module, const char* name) {
  HMODULE loaded = LoadLibraryA(module);
  return loaded ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(loaded, name))) : nullptr;
}

// Prints the origin and the size, not two corners: {1920, 0, 3840, 1080} gives "(1920, 0) 1920 x
// 1080".
std::string Rect(const RECT& r) {
  return Format("(%ld, %ld) %ld x %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Real pixels everywhere: a program that is not DPI-aware sees a scaled screen and, read back
// with BitBlt, only a part of it.
void BecomeDpiAware() {
  typedef BOOL(WINAPI * ContextFn)(HANDLE);
  typedef BOOL(WINAPI * AwareFn)();
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, from Windows 10 1703 on.
  ContextFn context = SystemProc<ContextFn>("user32.dll", "SetProcessDpiAwarenessContext");
  // The contexts are small negative numbers dressed as handles, hence the casts. Where the
  // function exists but refuses this one, as Windows 10 before 1703 does, the older call below
  // still gets real pixels for the system's DPI.
  if (context && context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;
  AwareFn aware = SystemProc<AwareFn>("user32.dll", "SetProcessDPIAware");
  if (aware) aware();
}

// Called once for each monitor by EnumDisplayMonitors. Returning TRUE keeps the enumeration going,
// so a monitor that cannot be read is left out without losing those after it. The rectangles are
// in virtual-screen coordinates and may be negative.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info;
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  Checker.monitors.push_back(info.rcMonitor);
  if (info.dwFlags & MONITORINFOF_PRIMARY) Checker.primary = info.rcMonitor;
  return TRUE;
}

// The scale that Windows gives the saver's windows: the primary monitor's effective DPI.
int PrimaryDpi() {
  typedef HRESULT(WINAPI * MonitorDpiFn)(HMONITOR, int, UINT*, UINT*);
  MonitorDpiFn monitorDpi = SystemProc<MonitorDpiFn>("shcore.dll", "GetDpiForMonitor");
  POINT corner = {Checker.primary.left, Checker.primary.top};
  UINT x = 0, y = 0;
  // The 0 asks for the effective DPI, the one that follows the user's scale setting. Without
  // shcore.dll (before Windows 8.1), or when the call fails, the DPI of the whole screen is taken
  // below.
  if (monitorDpi && monitorDpi(MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY), 0, &x, &y) == S_OK && x)
    return static_cast<int>(x);
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The buffer keeps its terminating zero, since the call fails when the name does not fit. A null
// handle and a failed call both give "?".
std::string DesktopName(HDESK desktop) {
  char name[256] = "";
  DWORD needed = 0;
  if (!desktop || !GetUserObjectInformationA(desktop, UOI_NAME, name, sizeof name, &needed)) return "?";
  return name;
}

// The SHA-256 of a file, in hex; "" when it cannot be read or the system has no SHA-256.
std::string Sha256(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string hex;
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  // CRYPT_VERIFYCONTEXT needs no stored key container, so this works for an account that never had
  // one. Both handles start as 0, so the clean-up below releases just what was made.
  if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
    BYTE buffer[65536];
    DWORD n = 0;
    bool ok = true;
    // Reads in pieces of 64 KB, so the file's size does not matter; a read of 0 bytes is the end.
    // When CryptHashData fails, ok turns false and hex stays empty.
    while (ok && ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
      ok = CryptHashData(hash, buffer, n, 0) != 0;
    BYTE digest[32];
    DWORD size = sizeof digest;
    // The digest is 32 bytes, printed as 64 digits; "%02x" keeps the leading zero of a byte such
    // as 0x0a.
    if (ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0))
      for (DWORD i = 0; i < size; ++i) hex += Format("%02x", digest[i]);
  }
  if (hash) CryptDestroyHash(hash);
  if (provider) CryptReleaseContext(provider, 0);
  CloseHandle(file);
  return hex;
}

}  // namespace

// Fills the fields of Checker that the rest of these functions read, so it has to run before them.
// The order matters: DPI awareness comes first, or the metrics and monitor rectangles would be
// scaled ones, and PrimaryDpi comes last, because it needs the primary monitor that AddMonitor
// finds.
void ReadSystem() {
  BecomeDpiAware();
  OSVERSIONINFOA version;
  version.dwOSVersionInfoSize = sizeof version;
  Checker.win9x = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  // Wine's ntdll.dll exports this name and that of Windows does not; the address is only compared
  // with null here.
  Checker.wine = SystemProc<void*>("ntdll.dll", "wine_get_version") != nullptr;
  Checker.virtualScreen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  Checker.virtualScreen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  // The metrics give a width, not a right edge. With a second monitor to the left of the primary,
  // left is -1920 and the width 3840, so right is 1920.
  Checker.virtualScreen.right = Checker.virtualScreen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  Checker.virtualScreen.bottom = Checker.virtualScreen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // AddMonitor only appends, so a second reading would otherwise list each monitor twice.
  Checker.monitors.clear();
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, 0);
  Checker.dpi = PrimaryDpi();
}

// Whole percents, rounded down, and never below 100: 120 DPI gives 125, 144 gives 150, and 96 or
// less gives 100.
int ScalePercent() { return Checker.dpi > 96 ? Checker.dpi * 100 / 96 : 100; }

// Returns the first obstacle found, or "" when there is none. The desktop is tested before the
// screen and the saver, since a failure there explains the later ones better. Needs the monitors
// and the virtual screen from ReadSystem.
std::string DesktopProblem() {
  HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (!input)
    return Format("the desktop that takes input cannot be opened (error %lu): the computer is locked, "
                  "or this session has no desktop of its own (a service, a disconnected remote session)",
                  GetLastError());
  std::string inputName = DesktopName(input);
  CloseDesktop(input);
  // The handle from GetThreadDesktop is not to be closed, unlike the one from OpenInputDesktop
  // above.
  std::string own = DesktopName(GetThreadDesktop(GetCurrentThreadId()));
  if (lstrcmpiA(inputName.c_str(), own.c_str()) != 0)
    return "the desktop that takes input is \"" + inputName + "\", not the checker's \"" + own +
           "\": the computer is locked, or a secure desktop (a User Account Control prompt) is up";
  if (Checker.monitors.empty()) return "EnumDisplayMonitors gives no monitor";
  Shot shot;
  // Only the success counts; the picture is thrown away.
  if (!TakeShot(Checker.virtualScreen, &shot))
    return Format("the screen cannot be read back with BitBlt (error %lu)", GetLastError());
  // A saver that is already up has the class and title by which one is looked up, so the two could
  // be confused.
  HWND running = FindWindowA(kSaverClass, kSaverTitle);
  if (running) return "a full-screen saver runs already: " + DescribeWindow(running);
  return "";
}

std::string DescribeWindow(HWND window) {
  if (!window) return "no window";
  // The texts start empty and pid at 0, so a window that closes between these calls still gives a
  // printable line. Longer names are cut to 127 characters.
  char className[128] = "", title[128] = "";
  GetClassNameA(window, className, sizeof className);
  GetWindowTextA(window, title, sizeof title);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return Format("the window \"%s\" of class \"%s\" (process %lu)", title, className, pid);
}

std::string DescribeSystem() {
  std::string text;
  OSVERSIONINFOA version;
  version.dwOSVersionInfoSize = sizeof version;
  // This answer can be that of an older Windows, given to a program whose manifest does not name
  // the running one. RtlGetVersion is not adjusted so, and the report shows both.
  GetVersionExA(&version);
  typedef LONG(WINAPI * RtlVersionFn)(OSVERSIONINFOW*);
  RtlVersionFn rtlVersion = SystemProc<RtlVersionFn>("ntdll.dll", "RtlGetVersion");
  OSVERSIONINFOW real = {};
  real.dwOSVersionInfoSize = sizeof real;
  // The 9x family keeps the version in the build number's high word; Windows prints the low one.
  const DWORD buildMask = Checker.win9x ? 0xFFFF : 0xFFFFFFFF;
  // RtlGetVersion returns 0 for success. With the mask of the 9x family, a build number of
  // 0x040A08AE prints as 2222.
  if (rtlVersion && rtlVersion(&real) == 0)
    text += Format("Windows %lu.%lu.%lu (RtlGetVersion)\n", real.dwMajorVersion, real.dwMinorVersion,
                   real.dwBuildNumber & buildMask);
  text += Format("GetVersionExA: %lu.%lu.%lu, the %s family\n", version.dwMajorVersion,
                 version.dwMinorVersion, version.dwBuildNumber & buildMask, Checker.win9x ? "9x" : "NT");
  typedef const char*(CDECL * WineVersionFn)();
  WineVersionFn wine = SystemProc<WineVersionFn>("ntdll.dll", "wine_get_version");
  if (wine) text += Format("Wine %s\n", wine());
  text += "virtual screen " + Rect(Checker.virtualScreen) + "\n";
  for (size_t i = 0; i < Checker.monitors.size(); ++i)
    text += Format("monitor %u ", static_cast<unsigned>(i + 1)) + Rect(Checker.monitors[i]) +
            (EqualRect(&Checker.monitors[i], &Checker.primary) ? " (primary)\n" : "\n");
  text += Format("DPI %d (scale %d%%)\n", Checker.dpi, Checker.dpi * 100 / 96);
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  text += Format("desktop \"%s\", session %lu, %s\n",
                 DesktopName(GetThreadDesktop(GetCurrentThreadId())).c_str(), session,
                 GetSystemMetrics(SM_REMOTESESSION) ? "a remote session" : "at the console");
  WIN32_FILE_ATTRIBUTE_DATA saver;
  // Separates a missing file from one that exists but cannot be hashed: the latter still gets its
  // size, with an empty SHA-256.
  if (GetFileAttributesExA(Checker.saver.c_str(), GetFileExInfoStandard, &saver))
    text += Format("saver %s, %lu bytes, SHA-256 %s\n", Checker.saver.c_str(), saver.nFileSizeLow,
                   Sha256(Checker.saver).c_str());
  else
    text += "saver " + Checker.saver + ": no such file\n";
  return text;
}
