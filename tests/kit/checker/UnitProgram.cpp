// One of the Windows unit-test programs (GoogleTest), run as a check: what it prints goes to
// OUTPUT\NAME.txt, and it passes only for the right reason: it ended by itself with exit code 0, at
// least one test ran, GoogleTest's closing summary shows no failure, and no exception came that
// its tests did not plant ("[ EXCEPTION ]", tests/support/FaultWatch.h).
#include <stdio.h>
#include <string.h>

#include <set>

#include "tests/kit/checker/Checker.h"

namespace {

struct Verdict {
  int ran = -1;
  bool passedLine = false;
  int exceptions = 0;
  std::set<std::string> failed;
};

Verdict ReadOutput(const std::string& path) {
  Verdict verdict;
  FILE* file = fopen(path.c_str(), "r");
  if (!file) return verdict;
  char line[4096];
  while (fgets(line, sizeof line, file)) {
    int count = 0;
    if (const char* at = strstr(line, "[==========] "))
      if (sscanf(at, "[==========] %d test", &count) == 1 && strstr(at, " ran.")) verdict.ran = count;
    if (strstr(line, "[  PASSED  ] ")) verdict.passedLine = true;
    if (strstr(line, "[ EXCEPTION ] ")) ++verdict.exceptions;
    // "[  FAILED  ] Suite.Name (12 ms)", or in the closing list "[  FAILED  ] Suite.Name, where ...";
    // not "[  FAILED  ] 2 tests, listed below:".
    if (const char* at = strstr(line, "[  FAILED  ] ")) {
      std::string name = at + 13;
      name = name.substr(0, name.find_first_of(" ,\r\n"));
      if (!name.empty() && (name[0] < '0' || name[0] > '9')) verdict.failed.insert(name);
    }
  }
  fclose(file);
  return verdict;
}

// Most programs test their own copy of the code, built with the kit from the same sources; two
// read the saver that the kit was given (run-tests.cmd names it in DORMALUX_SCR).
std::string WhatItTests(const std::string& name) {
  char saver[MAX_PATH] = "";
  DWORD length = GetEnvironmentVariableA("DORMALUX_SCR", saver, sizeof saver);
  std::string named = length > 0 && length < sizeof saver ? saver : "the saver named";
  if (name == "resources_tests") return "it reads the resources of " + named;
  if (name == "about_dialog_tests") return "its own copy of the about box, and the home page in " + named;
  return "it tests its own copy of the code, not " + named;
}

}  // namespace

int RunUnitProgram(const char* program) {
  std::string name = program;
  name = name.substr(name.find_last_of("\\/") + 1);
  if (name.size() > 4 && lstrcmpiA(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
  const std::string outputName = name + ".txt", outputPath = OutputPath(outputName);

  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                             0, nullptr);
  if (output == INVALID_HANDLE_VALUE) {
    Record(false, name, "cannot write " + outputPath);
    return 1;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process = {};
  int privilege = kPrivilegeUnknown;
  std::string privilegeSeen;
  std::string problem = StartContained(program, "\"" + std::string(program) + "\"", &startup, true, &process,
                                       &privilege, &privilegeSeen);
  DWORD code = 0;
  if (problem.empty()) {
    if (WaitForSingleObject(process.hProcess, kProgramLimitMs) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, kKilledCode);
      WaitForSingleObject(process.hProcess, 10000);
      problem = Format("still running after %lu s, and ended by force", kProgramLimitMs / 1000);
    }
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(output);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);

  Verdict verdict = ReadOutput(outputPath);
  if (problem.empty()) {
    std::string reasons;
    if (code != 0) reasons += "; exit code " + ExitCodeText(code);
    if (verdict.ran < 0 || !verdict.passedLine) reasons += "; GoogleTest's closing summary is missing";
    else if (verdict.ran == 0) reasons += "; no test ran";
    if (!verdict.failed.empty()) {
      reasons += Format("; %u failed:", static_cast<unsigned>(verdict.failed.size()));
      for (const std::string& test : verdict.failed) reasons += " " + test;
    }
    if (verdict.exceptions > 0) reasons += Format("; %d exceptions that no test planted", verdict.exceptions);
    if (!reasons.empty()) problem = reasons.substr(2);
  }
  Record(problem.empty(), name,
         (problem.empty() ? Format("%d tests passed", verdict.ran) : problem) + " (" + outputName + "; " +
             WhatItTests(name) + ")");
  return problem.empty() ? 0 : 1;
}
