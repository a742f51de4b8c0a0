#include "countdown/Countdown.h"

// Where the system has token security the shutdown privilege must be enabled first; elsewhere these
// steps fail harmlessly, and only the power request itself decides the result.
static void EnableShutdownPrivilege() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  if (LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
  // The privilege stays enabled after the token is closed; the handle is not needed again.
  CloseHandle(token);
}

bool HibernateNow() {
  EnableShutdownPrivilege();
  return SetSystemPowerState(FALSE, TRUE) != 0;
}
