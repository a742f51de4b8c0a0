// kitprobe.exe: the kit's test looks at a running kit from outside it, as nothing of the kit can.
//   kitprobe token SECONDS  the first full-screen Dormalux.scr that runs for 3 s (the unit-test
//                           programs make saver windows of their own): whether its token holds
//                           SeShutdownPrivilege and whether it is in a job; exit code 0 when it
//                           holds no such privilege and is in a job
//   kitprobe kill SECONDS   the same saver's parent, the checker, ended by force (as a crash or
//                           the task manager ends it); exit code 0 when the saver has ended too
//                           within 10 s, 1 when it still ran (and was then ended here)
// Exit code 2 when no saver came within SECONDS.
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/support/SaverNames.h"

namespace {

// The process's parent and the name of its program.
DWORD ParentOf(DWORD pid, std::string* program) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID == pid) parent = entry.th32ParentProcessID, *program = entry.szExeFile;
  CloseHandle(snapshot);
  return parent;
}

// The process of a full-screen window of Dormalux.scr that has stayed 3 s; 0 when none came in time.
DWORD LastingSaver(DWORD seconds) {
  DWORD seen = 0, since = 0;
  for (DWORD start = GetTickCount(); GetTickCount() - start < seconds * 1000; Sleep(100)) {
    HWND window = FindWindowA(kSaverClass, kSaverTitle);
    DWORD pid = 0;
    std::string program;
    if (window) GetWindowThreadProcessId(window, &pid);
    if (pid) ParentOf(pid, &program);
    if (lstrcmpiA(program.c_str(), "Dormalux.scr") != 0) pid = 0;
    if (pid != seen) seen = pid, since = GetTickCount();
    if (seen && GetTickCount() - since >= 3000) return seen;
  }
  return 0;
}

int Token(HANDLE saver) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(saver, TOKEN_QUERY, &token)) {
    printf("kitprobe: the saver's token could not be opened (error %lu)\n", GetLastError());
    return 1;
  }
  BYTE buffer[8192];
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenPrivileges, buffer, sizeof buffer, &size)) {
    printf("kitprobe: the saver's privileges could not be read (error %lu)\n", GetLastError());
    return 1;
  }
  const TOKEN_PRIVILEGES* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer);
  bool shutdown = false;
  printf("kitprobe: the saver's token holds %lu privileges:", privileges->PrivilegeCount);
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    char name[128] = "?";
    DWORD length = sizeof name;
    LUID luid = privileges->Privileges[i].Luid;
    LookupPrivilegeNameA(nullptr, &luid, name, &length);
    printf(" %s", name);
    if (strcmp(name, SE_SHUTDOWN_NAME) == 0) shutdown = true;
  }
  BOOL inJob = FALSE;
  IsProcessInJob(saver, nullptr, &inJob);
  printf("\nkitprobe: SeShutdownPrivilege %s; in a job: %s\n", shutdown ? "held" : "absent", inJob ? "yes" : "no");
  return !shutdown && inJob ? 0 : 1;
}

int Kill(DWORD pid, HANDLE saver) {
  std::string program;
  DWORD parentPid = ParentOf(pid, &program);
  HANDLE parent = parentPid ? OpenProcess(PROCESS_TERMINATE, FALSE, parentPid) : nullptr;
  if (!parent || !TerminateProcess(parent, 9)) {
    printf("kitprobe: the saver's parent (process %lu) could not be ended (error %lu)\n", parentPid, GetLastError());
    return 1;
  }
  DWORD killed = GetTickCount();
  printf("kitprobe: ended the saver's parent, process %lu\n", parentPid);
  if (WaitForSingleObject(saver, 10000) == WAIT_OBJECT_0) {
    printf("kitprobe: the saver ended %lu ms after its checker\n", GetTickCount() - killed);
    return 0;
  }
  printf("kitprobe: the saver still ran 10 s after its checker had been ended; ended here\n");
  TerminateProcess(saver, 9);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "token") != 0 && strcmp(argv[1], "kill") != 0)) {
    printf("usage: kitprobe token|kill SECONDS\n");
    return 2;
  }
  DWORD pid = LastingSaver(static_cast<DWORD>(atoi(argv[2])));
  HANDLE saver = pid ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid) : nullptr;
  if (!saver) {
    printf("kitprobe: no full-screen saver ran for 3 s within %s s\n", argv[2]);
    return 2;
  }
  printf("kitprobe: the saver is process %lu\n", pid);
  fflush(stdout);
  int result = strcmp(argv[1], "token") == 0 ? Token(saver) : Kill(pid, saver);
  fflush(stdout);
  return result;
}
