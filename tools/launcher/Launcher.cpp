// launcher.exe: starts Dormalux.scr as the system would, waits for it and reports its full 32-bit
// exit code, which a Linux program cannot see through Wine. tools/run starts the saver with it, and
// so do the end-to-end tests.
//
//   launcher run [ARG...]    run Dormalux.scr with the tail ARGs (joined by single spaces), wait
//                            for it, print "exit code 0xXXXXXXXX (N)" and exit with it
//   launcher runline HEX     the same, with the whole command line (program name included) given
//                            as hex bytes, for tails with tabs, quotes or bytes >= 0x80
//
// Dormalux.scr is found in the build's top folder, two folders above the one that holds
// launcher.exe, unless DORMALUX_SCR names it (a Windows path).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

std::string ScrPath() {
  char buffer[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("DORMALUX_SCR", buffer, sizeof buffer);
  if (length > 0 && length < sizeof buffer) return buffer;
  GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string path = buffer;
  for (int i = 0; i < 3; ++i) path.erase(path.find_last_of('\\'));
  return path + "\\Dormalux.scr";
}

int RunCommandLine(std::string commandLine) {
  std::string scr = ScrPath();
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!CreateProcessA(scr.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    printf("cannot start %s: error %lu\n", scr.c_str(), GetLastError());
    return 255;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  printf("exit code 0x%08lX (%ld)\n", code, static_cast<long>(code));
  fflush(stdout);
  return static_cast<int>(code);
}

int Run(int argc, char** argv) {
  std::string commandLine = "\"" + ScrPath() + "\"";
  for (int i = 0; i < argc; ++i) commandLine += std::string(" ") + argv[i];
  return RunCommandLine(commandLine);
}

int RunLine(const char* hex) {
  std::string commandLine;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    char pair[3] = {hex[i], hex[i + 1], 0};
    commandLine += static_cast<char>(strtoul(pair, nullptr, 16));
  }
  return RunCommandLine(commandLine);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "run") == 0) return Run(argc - 2, argv + 2);
  if (argc == 3 && strcmp(argv[1], "runline") == 0) return RunLine(argv[2]);
  printf("usage: launcher run [ARG...] | launcher runline HEX\n");
  return 2;
}
