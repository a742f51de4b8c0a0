// Xvfb has no window manager, and Wine waits two seconds for one each time a window that it would
// hand to a manager goes away. Tells Wine's X11 driver to hand no windows to a manager; Wine reads
// it when the program makes its first window. On Windows, where the test kit runs these programs,
// it writes nothing.
#pragma once
#include <windows.h>

inline void UnmanagedWindows() {
  if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) return;
  HKEY key;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", &key) != ERROR_SUCCESS) return;
  RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(key);
}
