// MPR.DLL for the end-to-end tests: "PwdChangePasswordA" records what it was called with:
//   change provider=TEXT owner=HWND reserved=N,N
// and returns at once. Built with WIN9X_PLANTED it is the copy planted beside the saver, and its
// lines begin with "planted ". It is stdcall with four arguments; a caller that disagrees would leave the
// stack off by 16 bytes, which the saver's exit code shows.
#include <windows.h>

#include "tests/e2e/win9x/TestLog.h"

extern "C" DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND owner, DWORD reserved1, LPVOID reserved2) {
#ifdef WIN9X_PLANTED
#define WIN9X_LOG_PREFIX "planted "
#else
#define WIN9X_LOG_PREFIX ""
#endif
  AppendTestLog(WIN9X_LOG_PREFIX "change provider=%s owner=%lu reserved=%lu,%lu", provider ? provider : "(null)",
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(owner)), reserved1,
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(reserved2)));
  return 0;
}
