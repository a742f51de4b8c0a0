// The saver's processes: started as the system starts a screen saver, waited for with a time limit
// each, and ended by force when they do not end. A guard thread holds every full-screen run to its
// limit, whatever the checker's own thread is waiting for meanwhile.
#include "tests/kit/checker/Checker.h"

namespace {

// The whole saver pass: the run that lasts the count out, and a minute for the others.
const DWORD kPassLimitMs = 420000;

CRITICAL_SECTION guardLock;
HANDLE guarded = nullptr;  // the full-screen run now going, a handle of the guard's own
DWORD guardedSince = 0;
DWORD guardedLimit = 0;
DWORD passStart = 0;
DWORD longestMs = 0;

DWORD WINAPI Guard(void*) {
  for (;;) {
    Sleep(200);
    EnterCriticalSection(&guardLock);
    if (guarded && GetTickCount() - guardedSince >= guardedLimit) TerminateProcess(guarded, kKilledCode);
    bool over = GetTickCount() - passStart >= kPassLimitMs;
    if (over && guarded) TerminateProcess(guarded, kKilledCode);
    LeaveCriticalSection(&guardLock);
    if (over) {
      EndContained();
      Record(false, "the checker", Format("its checks did not end within %lu s: the checker ended itself",
                                          kPassLimitMs / 1000));
      ExitProcess(1);
    }
  }
}

void Guarded(HANDLE process, DWORD limitMs) {
  EnterCriticalSection(&guardLock);
  if (guarded) CloseHandle(guarded);
  guarded = nullptr;
  if (process) DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &guarded, 0, FALSE,
                               DUPLICATE_SAME_ACCESS);
  guardedSince = GetTickCount();
  guardedLimit = limitMs;
  LeaveCriticalSection(&guardLock);
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Waits up to ms for the handle (none: only the time), handling this thread's messages meanwhile:
// the preview's host window is the checker's, and the saver's child sends to it.
bool WaitHandle(HANDLE handle, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) return handle && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    DWORD woke = MsgWaitForMultipleObjects(handle ? 1 : 0, &handle, FALSE, ms - elapsed, QS_ALLINPUT);
    if (handle && woke == WAIT_OBJECT_0) return true;
    if (woke == WAIT_FAILED) Sleep(10);
  }
}

BOOL CALLBACK CloseWindowOf(HWND window, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

void StartGuard() {
  InitializeCriticalSection(&guardLock);
  passStart = GetTickCount();
  CloseHandle(CreateThread(nullptr, 0, Guard, nullptr, 0, nullptr));
}

DWORD LongestFullScreenMs() { return longestMs; }

void Pause(DWORD ms) { WaitHandle(nullptr, ms); }

std::string StartSaver(const std::string& tail, SaverRun* run, DWORD limitMs) {
  *run = SaverRun{};
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  run->startedAt = GetTickCount();
  std::string problem = StartContained(Checker.saver, "\"" + Checker.saver + "\" " + tail, &startup, false,
                                       &run->process, &run->privilege, &run->privilegeSeen);
  if (!problem.empty()) return problem;
  run->fullScreen = tail.compare(0, 2, "/s") == 0;
  if (run->fullScreen) Guarded(run->process.hProcess, limitMs);
  return "";
}

bool WaitSaverEnd(SaverRun* run, DWORD ms) {
  if (run->ended) return true;
  if (!run->process.hProcess || !WaitHandle(run->process.hProcess, ms)) return false;
  run->ended = true;
  GetExitCodeProcess(run->process.hProcess, &run->exitCode);
  run->killed = run->exitCode == kKilledCode;
  if (run->fullScreen) {
    EnterCriticalSection(&guardLock);
    DWORD lasted = GetTickCount() - guardedSince;
    LeaveCriticalSection(&guardLock);
    if (lasted > longestMs) longestMs = lasted;
    Guarded(nullptr, 0);
  }
  return true;
}

std::string EndSaver(SaverRun* run) {
  std::string how;
  if (run->process.hProcess && !WaitSaverEnd(run, 0)) {
    EnumWindows(CloseWindowOf, static_cast<LPARAM>(run->process.dwProcessId));
    how = "it was closed with WM_CLOSE";
    if (!WaitSaverEnd(run, 5000)) {
      TerminateProcess(run->process.hProcess, kKilledCode);
      how = "it did not close and was ended by force";
      if (!WaitSaverEnd(run, 5000)) how = "it could not be ended, not even by force";
    }
  }
  if (run->ended && run->killed && how.empty()) how = "it was ended by force at the time limit";
  if (run->process.hThread) CloseHandle(run->process.hThread);
  if (run->process.hProcess) CloseHandle(run->process.hProcess);
  run->process = PROCESS_INFORMATION{};
  return how;
}

std::string FindSaverWindow(SaverRun* run, const char* className, const char* title, HWND parent,
                            HWND* found) {
  const DWORD limitMs = 10000;
  *found = nullptr;
  for (DWORD start = GetTickCount();; Pause(50)) {
    HWND window = parent ? FindWindowExA(parent, nullptr, className, title) : FindWindowA(className, title);
    DWORD pid = 0;
    if (window) GetWindowThreadProcessId(window, &pid);
    if (window && pid == run->process.dwProcessId && IsWindowVisible(window)) {
      *found = window;
      return "";
    }
    if (WaitSaverEnd(run, 0))
      return "it ended with " + ExitCodeText(run->exitCode) + Format(" before a window titled \"%s\" was seen", title);
    if (GetTickCount() - start >= limitMs) break;
  }
  return Format("no visible window of class \"%s\" titled \"%s\"%s within %lu s", className, title,
                parent ? " in the checker's window" : "", limitMs / 1000);
}
