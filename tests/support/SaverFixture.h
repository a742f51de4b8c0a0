// Shared by the host's and the countdown's test programs: real saver windows of the real class,
// the process-wide records put back to their load-time values, and a power request that never
// reaches the system.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include "countdown/Countdown.h"
#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/support/ImportHook.h"
#include "tests/support/SaverNames.h"
#include "tests/support/Watchdog.h"

void ResetSaverState();
void ResetCountdownState();

// Leaves the byte in the stack space that the caller's next call will use, so that a variable
// that the code under test reads before anything wrote it shows that byte, not a lucky zero.
void FillStackBelow(unsigned char pattern);

// Removes every message posted to this thread, WM_QUIT included, without dispatching any.
void DrainMessages();
// Removes the posted messages of that number for the window and tells how many there were.
int TakePosted(HWND window, UINT message);

// What the hooked SetSystemPowerState saw and answers.
struct PowerRecord {
  int requests = 0;
  BOOL suspend = -1;
  BOOL force = -1;
  BOOL answer = TRUE;
};
extern PowerRecord Power;

// Registers kSaverClass with SaverWindowProc, as RunSaverWindow does, and makes
// saver windows of it. Every test that can tick meets the hooked power request.
class SaverWindowTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A full-screen-style popup (isPreview 0) of the given client size, or a preview child of
  // `parent` filling its client area (isPreview 1). The popup is made as a placement of the
  // saver's own; from then on another program's placements meet the guard that the full-screen
  // saver has, so a test that moves it sets isPlacing for its own move.
  HWND MakeSaverWindow(int width = 640, int height = 480);
  HWND MakePreviewWindow(HWND parent);
  // A plain top-level window of the given client size, to be a preview's parent.
  HWND MakeParentWindow(int width, int height);

  ImportHook powerHook_;
  HWND saver_ = nullptr;
  HWND parent_ = nullptr;

public:
  SaverWindowTest();
};
