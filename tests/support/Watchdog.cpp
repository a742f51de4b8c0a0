/*
 * A second thread waits on a stop event, and the destructor sets that event to call it off. With
 * the default timeout, WM_QUIT is posted after 15 seconds and the process is ended 10 seconds
 * later if the Watchdog still lives.
 */
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <stdio.h>

// How long a thread that took the quit message may still take to come back from its loop.
static const DWORD kGraceMs = 10000;

// Must be constructed on the thread that runs the loop, whose id is taken here.
Watchdog::Watchdog(std::string awaited, DWORD timeoutMs)
    : awaited_(std::move(awaited)),
      timeoutMs_(timeoutMs),
      thread_(GetCurrentThreadId()),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      watcher_(CreateThread(nullptr, 0, &Watchdog::Watch, this, 0, nullptr)) {}

Watchdog::~Watchdog() {
  SetEvent(stop_);
  // The watcher uses this object and its event, so it must finish before either goes.
  WaitForSingleObject(watcher_, INFINITE);
  CloseHandle(watcher_);
  CloseHandle(stop_);
  if (Fired()) ADD_FAILURE() << "watchdog: no " << awaited_ << " within " << timeoutMs_ << " ms";
}

DWORD WINAPI Watchdog::Watch(void* self) {
  Watchdog* dog = static_cast<Watchdog*>(self);
  if (WaitForSingleObject(dog->stop_, dog->timeoutMs_) != WAIT_TIMEOUT) return 0;
  InterlockedExchange(&dog->fired_, 1);
  fprintf(stderr, "watchdog: no %s within %lu ms; ending the loop\n", dog->awaited_.c_str(),
          dog->timeoutMs_);
  fflush(stderr);
  PostThreadMessageA(dog->thread_, WM_QUIT, kWatchdogQuitCode, 0);
  if (WaitForSingleObject(dog->stop_, kGraceMs) != WAIT_TIMEOUT) return 0;
  fprintf(stderr, "watchdog: still no %s, and the loop did not end; ending the test program\n",
          dog->awaited_.c_str());
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return 0;
}
