// The kit's report: OUTPUT\checks.txt, one line a check, written by every run of the checker in
// turn, and the closing line counted from it. Each line is on the file before the next check
// starts, so that a run that is ended from outside still leaves what it saw.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "tests/kit/checker/Checker.h"

CheckerRecord Checker;

std::string Format(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

bool MakeFolder(const std::string& path) {
  for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos;
       at = path.find_first_of("\\/", at + 1))
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExitCodeText(DWORD code) {
  if (code == kKilledCode) return "no code of its own (it was ended by force)";
  // An exception's code, which a fault ends a program with, reads best in hex.
  if (code >= 0xC0000000u && code != 0xFFFFFFFFu) return Format("0x%08lX", code);
  return Format("%ld", static_cast<long>(static_cast<LONG>(code)));
}

std::string OutputPath(const std::string& name) { return Checker.output + "\\" + name; }

bool StartReport() {
  FILE* file = fopen(OutputPath("checks.txt").c_str(), "w");
  if (!file) return false;
  fclose(file);
  return true;
}

static void WriteLine(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
  if (FILE* file = fopen(OutputPath("checks.txt").c_str(), "a")) {
    fprintf(file, "%s\r\n", line.c_str());
    fclose(file);
  }
}

void Record(bool passed, const std::string& check, const std::string& detail) {
  WriteLine(std::string(passed ? "PASS " : "FAIL ") + check + ": " + detail);
}

void Note(const std::string& text) { WriteLine("# " + text); }

int Summary() {
  int passed = 0, failed = 0;
  if (FILE* file = fopen(OutputPath("checks.txt").c_str(), "r")) {
    char line[4096];
    while (fgets(line, sizeof line, file)) {
      if (strncmp(line, "PASS ", 5) == 0) ++passed;
      if (strncmp(line, "FAIL ", 5) == 0) ++failed;
    }
    fclose(file);
  }
  // A run that checked nothing has shown nothing.
  if (passed + failed == 0) {
    Record(false, "the kit", "no check ran (no " + OutputPath("checks.txt") + ")");
    failed = 1;
  }
  printf("Dormalux: %d passed, %d failed\n", passed, failed);
  fflush(stdout);
  return failed == 0 ? 0 : 1;
}
