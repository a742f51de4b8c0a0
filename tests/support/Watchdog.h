// Ends a message loop that waits in vain. A test that runs a message loop until something happens
// (a key ends the saver, a tick comes) keeps a Watchdog for that wait. Should the time run out
// first, the watchdog posts WM_QUIT to the test's thread, which ends the loop, and the test fails
// with what it was waiting for, instead of hanging until ctest's time limit takes the program and
// all its results. A thread that takes no quit message at all is ended a little later, with the
// same words on stderr.
#pragma once
#include <windows.h>

#include <string>
#include <utility>

// The code that the watchdog's WM_QUIT carries, so that a result read from it is no real one.
const WPARAM kWatchdogQuitCode = 0xD06;

class Watchdog {
public:
  // `awaited` says what the loop waits for, as the failure will tell it.
  explicit Watchdog(std::string awaited, DWORD timeoutMs = 15000);
  ~Watchdog();  // stops watching, and adds the failure when the time ran out
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  bool Fired() const { return fired_ != 0; }

private:
  static DWORD WINAPI Watch(void* self);

  std::string awaited_;
  DWORD timeoutMs_;
  DWORD thread_;  // the test's thread, whose loop is watched
  HANDLE stop_;
  HANDLE watcher_;
  volatile LONG fired_ = 0;
};
