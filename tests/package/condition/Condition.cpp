// condition.exe PACKAGE [NAME=VALUE...]: Windows Installer's own reading of the package's launch
// conditions, for the package tests under Wine. It opens a session of PACKAGE without running it,
// sets each property given (an empty VALUE empties it), and prints one line a launch condition,
// "true CONDITION" or "false CONDITION", as the installer would judge it with those values; exit 0,
// or 1 when the package could not be opened or read.
//
// msiexec cannot show every case: Windows Installer changes ALLUSERS=2 to 1 for an administrator
// before it judges the conditions, and Wine does so for every user.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>
#include <stdio.h>
#include <string.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    printf("usage: condition PACKAGE [NAME=VALUE...]\n");
    return 2;
  }
  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  MSIHANDLE session = 0;
  UINT r = MsiOpenPackageA(argv[1], &session);
  if (r != ERROR_SUCCESS) {
    printf("cannot open %s: error %u\n", argv[1], r);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    std::string setting = argv[i];
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      printf("not NAME=VALUE: %s\n", argv[i]);
      return 2;
    }
    r = MsiSetPropertyA(session, setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str());
    if (r != ERROR_SUCCESS) {
      printf("cannot set %s: error %u\n", argv[i], r);
      return 1;
    }
  }
  MSIHANDLE database = MsiGetActiveDatabase(session), view = 0, record = 0;
  if (MsiDatabaseOpenViewA(database, "SELECT `Condition` FROM `LaunchCondition`", &view) != ERROR_SUCCESS ||
      MsiViewExecute(view, 0) != ERROR_SUCCESS) {
    printf("cannot read the launch conditions of %s\n", argv[1]);
    return 1;
  }
  int status = 0;
  while (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
    char condition[1024];
    DWORD size = sizeof condition;
    if (MsiRecordGetStringA(record, 1, condition, &size) != ERROR_SUCCESS) {
      printf("cannot read a launch condition\n");
      status = 1;
    } else {
      const MSICONDITION result = MsiEvaluateConditionA(session, condition);
      if (result == MSICONDITION_TRUE || result == MSICONDITION_FALSE) {
        printf("%s %s\n", result == MSICONDITION_TRUE ? "true" : "false", condition);
      } else {
        printf("cannot judge %s\n", condition);
        status = 1;
      }
    }
    MsiCloseHandle(record);
  }
  MsiCloseHandle(view);
  MsiCloseHandle(database);
  MsiCloseHandle(session);
  return status;
}
