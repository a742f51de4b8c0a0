// checker.exe's commands (Checker.h lists them); run-tests.cmd runs them in turn.
#include <stdio.h>
#include <string.h>

#include "tests/kit/checker/Checker.h"

namespace {

std::string FullPath(const char* path) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  // A length of sizeof full or more is the size the path would need, with no usable result in the
  // buffer, and 0 is a failure; either way the path stays as given.
  return length > 0 && length < sizeof full ? full : path;
}

int Begin() {
  ReadSystem();
  if (!StartReport()) {
    printf("checker: cannot write %s\n", OutputPath("checks.txt").c_str());
    return 2;
  }
  std::string system = DescribeSystem();
  // A system.txt that cannot be opened does not fail the command: the same text still goes to the
  // output.
  if (FILE* file = fopen(OutputPath("system.txt").c_str(), "w")) {
    fputs(system.c_str(), file);
    fclose(file);
  }
  printf("%s", system.c_str());
  fflush(stdout);
  return 0;
}

int Usage() {
  printf("usage: checker begin OUTPUT SAVER | unit OUTPUT PROGRAM | saver OUTPUT SAVER |"
         " summary OUTPUT TESTS [CODE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const char* command = argv[1];
  Checker.output = FullPath(argv[2]);
  if (!MakeFolder(Checker.output)) {
    printf("checker: cannot make the folder %s\n", Checker.output.c_str());
    return 2;
  }
  const std::string named = argc >= 4 ? FullPath(argv[3]) : "";
  // Comes before Checker.saver is set, because here the argument names a test program; ReadSystem
  // has not run either.
  if (strcmp(command, "unit") == 0 && argc == 4) return RunUnitProgram(named.c_str());
  Checker.saver = named;
  if (strcmp(command, "begin") == 0 && argc == 4) return Begin();
  if (strcmp(command, "saver") == 0 && argc == 4) {
    ReadSystem();
    RunSaverChecks();
    return 0;
  }
  if (strcmp(command, "summary") == 0 && (argc == 4 || argc == 5)) {
    ReadSystem();  // the family, which names the check of /a
    return Summary(named, argc == 5 ? argv[4] : nullptr);
  }
  // A known command with the wrong number of arguments also ends here: "begin OUTPUT" gives argc
  // 3, which no branch accepts, though the folder is made by then.
  return Usage();
}
