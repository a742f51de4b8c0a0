// The kit's report: OUTPUT\checks.txt, one line a check, written by every run of the checker in
// turn, and the closing line counted from it. Each line is on the file before the next check
// starts, so that a run that is ended from outside still leaves what it saw.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <set>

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

namespace {

// The unit-test programs in the folder, by name without ".exe".
std::vector<std::string> ProgramNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.exe").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    names.push_back(name.substr(0, name.size() - 4));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

int Summary(const std::string& testsFolder, const char* saverPassCode) {
  int passed = 0, failed = 0;
  std::set<std::string> written;
  if (FILE* file = fopen(OutputPath("checks.txt").c_str(), "r")) {
    char line[4096];
    while (fgets(line, sizeof line, file)) {
      bool pass = strncmp(line, "PASS ", 5) == 0, fail = strncmp(line, "FAIL ", 5) == 0;
      if (!pass && !fail) continue;
      pass ? ++passed : ++failed;
      const char* end = strstr(line + 5, ": ");
      written.insert(end ? std::string(line + 5, static_cast<size_t>(end - (line + 5))) : std::string(line + 5));
    }
    fclose(file);
  }
  // What the kit must check, whether or not a line was written for it: a pass that ended early
  // leaves its checks unwritten, and they count as failed.
  std::vector<std::string> expected = ProgramNames(testsFolder);
  if (expected.empty()) {
    Record(false, "the kit", "no unit-test program in " + testsFolder);
    ++failed;
  }
  expected.push_back("the desktop");
  for (const std::string& check : SaverCheckNames()) expected.push_back(check);
  for (const std::string& check : expected) {
    if (written.count(check)) continue;
    Record(false, check, "not run: no line was written for it; the pass that checks it ended before it");
    ++failed;
  }
  if (!saverPassCode || strcmp(saverPassCode, "0") != 0) {
    Record(false, "the saver pass",
           saverPassCode ? std::string("ended with exit code ") + saverPassCode + ", not at its end"
                         : "did not run");
    ++failed;
  }
  printf("Dormalux: %d passed, %d failed\n", passed, failed);
  fflush(stdout);
  return failed == 0 ? 0 : 1;
}
