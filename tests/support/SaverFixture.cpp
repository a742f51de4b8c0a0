/*
 * Gives each test fresh global records, registered window classes and a fake power call, then
 * removes its windows and classes. SetUp resets SaverState before it registers anything, because
 * the classes and windows take their instance from it. TearDown works in the opposite order:
 * windows, leftover messages, then classes. The power hook belongs to the fixture object, so it
 * outlasts both.
 */
#include "tests/support/SaverFixture.h"

#include "tests/support/UnmanagedWindows.h"

PowerRecord Power;

void ResetSaverState() {
  SaverState = SaverStateRecord{};
  SaverState.instance = GetModuleHandleA(nullptr);
}

void ResetCountdownState() { CountdownState = CountdownStateRecord{}; }

// Kept out of line so that the array has a frame of its own, which is given up on return with the
// pattern still in it. Volatile keeps writes that nothing reads.
__attribute__((noinline)) void FillStackBelow(unsigned char pattern) {
  volatile unsigned char below[16384];
  for (size_t i = 0; i < sizeof below; ++i) below[i] = pattern;
}

void DrainMessages() {
  // Posted messages only: a window that needs painting would hand out WM_PAINT for ever.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) {
  }
  // PostQuitMessage sets a flag instead of queueing a message, so WM_QUIT is asked for separately.
  // Left behind, it would end the next test's loop at once.
  while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

int TakePosted(HWND window, UINT message) {
  MSG taken;
  int count = 0;
  while (PeekMessageA(&taken, window, message, message, PM_REMOVE)) ++count;
  return count;
}

static BOOL WINAPI FakeSetSystemPowerState(BOOL suspend, BOOL force) {
  ++Power.requests;
  Power.suspend = suspend;
  Power.force = force;
  return Power.answer;
}

static const char kParentClass[] = "DormaluxTestParent";

SaverWindowTest::SaverWindowTest()
    : powerHook_("KERNEL32.dll", "SetSystemPowerState",
                 reinterpret_cast<void*>(&FakeSetSystemPowerState)) {}

void SaverWindowTest::SetUp() {
  // A failed assertion here keeps the test body from running, so no test reaches the real power
  // call.
  ASSERT_TRUE(powerHook_.Installed());
  Power = PowerRecord{};
  ResetSaverState();
  ResetCountdownState();
  WNDCLASSA saverClass = {};
  saverClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  saverClass.lpfnWndProc = SaverWindowProc;
  saverClass.hInstance = SaverState.instance;
  saverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  saverClass.lpszClassName = kSaverClass;
  ASSERT_NE(RegisterClassA(&saverClass), 0);
  WNDCLASSA parentClass = {};
  parentClass.lpfnWndProc = DefWindowProcA;
  parentClass.hInstance = SaverState.instance;
  parentClass.lpszClassName = kParentClass;
  ASSERT_NE(RegisterClassA(&parentClass), 0);
}

void SaverWindowTest::TearDown() {
  if (saver_ && IsWindow(saver_)) DestroyWindow(saver_);
  // One that RunSaverWindow made and a failed test left behind.
  if (SaverState.saverWindow && IsWindow(SaverState.saverWindow)) DestroyWindow(SaverState.saverWindow);
  if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
  DrainMessages();
  // A class cannot be unregistered while a window of it exists, and one left registered would fail
  // the next SetUp.
  UnregisterClassA(kSaverClass, SaverState.instance);
  UnregisterClassA(kParentClass, SaverState.instance);
}

HWND SaverWindowTest::MakeSaverWindow(int width, int height) {
  // Set before creation because the window procedure already receives messages inside
  // CreateWindowExA.
  SaverState.isPreview = 0;
  // Made where the test says, as the saver makes its own window: a placement of its own.
  SaverState.isPlacing = TRUE;
  saver_ = CreateWindowExA(WS_EX_TOPMOST, kSaverClass, kSaverTitle,
                           WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width,
                           height, nullptr, nullptr, SaverState.instance, nullptr);
  SaverState.isPlacing = FALSE;
  EXPECT_NE(saver_, nullptr);
  return saver_;
}

HWND SaverWindowTest::MakeParentWindow(int width, int height) {
  parent_ = CreateWindowExA(0, kParentClass, "Display", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                            nullptr, nullptr, SaverState.instance, nullptr);
  EXPECT_NE(parent_, nullptr);
  return parent_;
}

HWND SaverWindowTest::MakePreviewWindow(HWND parent) {
  SaverState.isPreview = 1;
  RECT client;
  // A client rectangle starts at (0, 0), so right and bottom are its width and height: a 152 x 112
  // parent gets a 152 x 112 child.
  GetClientRect(parent, &client);
  saver_ = CreateWindowExA(WS_EX_TOPMOST, kSaverClass, kPreviewTitle,
                           WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right,
                           client.bottom, parent, nullptr, SaverState.instance, nullptr);
  EXPECT_NE(saver_, nullptr);
  return saver_;
}

// Before the first window of the test program is made.
static const bool unmanagedWindows = [] {
  // Runs during static initialization, ahead of main and so of every SetUp.
  UnmanagedWindows();
  return true;
}();
