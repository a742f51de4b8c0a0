// Where a Windows test program finds a file that it reads: the path that the environment variable
// names, when set, else the one built in (the build tree, which Wine sees on drive Z:). The test
// kit's run-tests.cmd names its own copies, so that the programs run from the kit on Windows.
#pragma once
#include <windows.h>

#include <string>

inline std::string TestFilePath(const char* variable, const char* builtIn) {
  char buffer[MAX_PATH];
  DWORD length = GetEnvironmentVariableA(variable, buffer, sizeof buffer);
  std::string path = length > 0 && length < sizeof buffer ? buffer : builtIn;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}
