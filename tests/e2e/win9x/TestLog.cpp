/*
 * Formats one line and appends it to the log, opening and closing the file on each call.
 */
#include "tests/e2e/win9x/TestLog.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

void AppendTestLog(const char* format, ...) {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("WIN9X_TEST_LOG", path, sizeof path);
  if (length == 0 || length >= sizeof path) return;
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the untruncated length, so a long line is cut to 510 characters; the newline
  // then replaces the terminator.
  if (n > static_cast<int>(sizeof line) - 2) n = static_cast<int>(sizeof line) - 2;
  line[n++] = '\n';
  // Append access puts each write at the file's end.
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(file, line, static_cast<DWORD>(n), &written, nullptr);
  CloseHandle(file);
}
