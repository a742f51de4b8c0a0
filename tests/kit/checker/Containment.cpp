// Every program that the checker starts, the saver and the unit-test programs, runs so that it can
// neither hibernate the computer nor outlive the checker: with a token that holds no shutdown
// privilege, so that Windows refuses its power request, and in a job that Windows closes with the
// checker's last handle, however the checker ends, which ends every process in it.
#include "tests/kit/checker/Checker.h"

namespace {

HANDLE job = nullptr;    // never closed: it goes with the checker
HANDLE token = nullptr;  // the checker's own, without the privileges

// The job and the token, made once; "" when both are there, else why not.
std::string Prepare() {
  if (!job) {
    HANDLE made = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!made || !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      DWORD error = GetLastError();
      if (made) CloseHandle(made);
      return Format("no job that ends its processes with the checker could be made (error %lu)", error);
    }
    job = made;
  }
  if (!token) {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_QUERY, &own))
      return Format("the checker's own token could not be opened (error %lu)", GetLastError());
    // Windows drops every privilege but SeChangeNotifyPrivilege for DISABLE_MAX_PRIVILEGE and then
    // ignores the list; a system that ignores the flag still deletes those named.
    LUID_AND_ATTRIBUTES drop[2] = {};
    bool named = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &drop[0].Luid) &&
                 LookupPrivilegeValueA(nullptr, SE_REMOTE_SHUTDOWN_NAME, &drop[1].Luid);
    HANDLE restricted = nullptr;
    BOOL made = named && CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 2, drop, 0, nullptr,
                                                  &restricted);
    DWORD error = GetLastError();
    CloseHandle(own);
    if (!made) return Format("no token without the shutdown privilege could be made (error %lu)", error);
    token = restricted;
  }
  return "";
}

}  // namespace

int ShutdownPrivilege(HANDLE process, std::string* why) {
  HANDLE held = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &held)) {
    *why = Format("its token could not be opened from outside (error %lu)", GetLastError());
    return kPrivilegeUnknown;
  }
  std::vector<BYTE> buffer(8192);
  DWORD size = 0;
  BOOL read = GetTokenInformation(held, TokenPrivileges, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
  DWORD error = GetLastError();
  CloseHandle(held);
  if (!read) {
    *why = Format("its token's privileges could not be read (error %lu)", error);
    return kPrivilegeUnknown;
  }
  LUID shutdown;
  if (!LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &shutdown)) {
    *why = Format("the system does not name SeShutdownPrivilege (error %lu)", GetLastError());
    return kPrivilegeUnknown;
  }
  const TOKEN_PRIVILEGES* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID& luid = privileges->Privileges[i].Luid;
    if (luid.LowPart == shutdown.LowPart && luid.HighPart == shutdown.HighPart) {
      *why = "its token holds SeShutdownPrivilege";
      return kPrivilegeHeld;
    }
  }
  *why = Format("its token, read from outside, holds %lu privileges, and SeShutdownPrivilege is not among them",
                privileges->PrivilegeCount);
  return kPrivilegeGone;
}

std::string StartContained(const std::string& program, const std::string& line, STARTUPINFOA* startup,
                           bool inheritHandles, PROCESS_INFORMATION* process, int* privilege,
                           std::string* privilegeSeen) {
  *process = PROCESS_INFORMATION{};
  std::string problem = Prepare();
  if (!problem.empty()) return problem + ": the checker starts nothing without it";
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  // Suspended until it is in the job and its token is known, so that it runs no instruction before.
  if (!CreateProcessAsUserA(token, program.c_str(), commandLine.data(), nullptr, nullptr, inheritHandles,
                            CREATE_SUSPENDED, nullptr, nullptr, startup, process))
    return Format("CreateProcessAsUser could not start %s (error %lu)", line.c_str(), GetLastError());
  if (!AssignProcessToJobObject(job, process->hProcess))
    problem = Format("it could not be put into the checker's job (error %lu), so it was not run", GetLastError());
  *privilege = ShutdownPrivilege(process->hProcess, privilegeSeen);
  if (problem.empty() && *privilege == kPrivilegeHeld) problem = *privilegeSeen + ", so it was not run";
  if (problem.empty() && ResumeThread(process->hThread) == static_cast<DWORD>(-1))
    problem = Format("it could not be resumed (error %lu)", GetLastError());
  if (!problem.empty()) {
    TerminateProcess(process->hProcess, kKilledCode);
    WaitForSingleObject(process->hProcess, 5000);
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
    *process = PROCESS_INFORMATION{};
  }
  return problem;
}

void EndContained() {
  if (job) TerminateJobObject(job, kKilledCode);
}
