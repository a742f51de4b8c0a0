// The full-screen window stays as it was made: what it takes from a display change and what that
// excuses, what it corrects of another program's placements and styles, what it puts back
// afterwards or at its next tick, and what it lets through (its own placements, its close, a
// preview).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/host/FakeWindowSystem.h"
#include "tests/support/SaverFixture.h"

namespace {

// One monitor of 1024 x 768, as the saver is made on; then a monitor of 1280 x 1024 left of it.
const Metrics kOneMonitor = {0, 0, 1024, 768, 1024, 768};
const RECT kOneMonitorRect = {0, 0, 1024, 768};
const Metrics kTwoMonitors = {-1280, 0, 2304, 1024, 1024, 768};
const RECT kTwoMonitorsRect = {-1280, 0, 1024, 1024};

enum State { kGuarded, kPlacing, kEnding, kPreview };

const char* Name(State state) {
  switch (state) {
    case kGuarded: return "Guarded";
    case kPlacing: return "Placing";
    case kEnding: return "Ending";
    case kPreview: return "Preview";
  }
  return "?";
}

DWORD fakeTick = 50000;
DWORD WINAPI FakeGetTickCount() { return fakeTick; }

class PlacementTest : public SaverWindowTest {
protected:
  void SetUp() override {
    SaverWindowTest::SetUp();
    ASSERT_TRUE(fakeSystem_.Installed());
    ASSERT_TRUE(metrics_.Installed());
    ASSERT_TRUE(tick_.Installed());
    fakeMetrics = kOneMonitor;
    fakeTick = 50000;
  }
  // The full-screen window on the one monitor, as the saver makes it.
  HWND MakeWindowIn(State state) {
    HWND window = state == kPreview ? MakePreviewWindow(MakeParentWindow(640, 480)) : MakeSaverWindow(1024, 768);
    DrainMessages();
    SaverState.isPlacing = state == kPlacing;
    SaverState.isEnding = state == kEnding;
    return window;
  }
  // The full-screen window just after a monitor was added left of the one it was made on, the
  // cursor at (0, 0).
  HWND AfterAMonitorWasAdded() {
    HWND window = MakeWindowIn(kGuarded);
    fakeMetrics = kTwoMonitors;
    WindowSystem.cursor = POINT{0, 0};
    SendMessageA(window, WM_DISPLAYCHANGE, 32, 0);
    return window;
  }
  FakeWindowSystem fakeSystem_;
  ImportHook metrics_{"USER32.dll", "GetSystemMetrics", reinterpret_cast<void*>(&FakeGetSystemMetrics)};
  ImportHook tick_{"KERNEL32.dll", "GetTickCount", reinterpret_cast<void*>(&FakeGetTickCount)};
};

RECT WindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
         ", " + std::to_string(r.bottom) + ")";
}

// The window's whole state, each part against the one it was made with, read with the system's
// own functions rather than the saver's check of it.
void ExpectAsMade(HWND window, const RECT& area) {
  EXPECT_TRUE(Same(WindowRect(window), area)) << Text(WindowRect(window));
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), kFullScreenStyle) << std::hex << GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE), kFullScreenExStyle)
      << std::hex << GetWindowLongA(window, GWL_EXSTYLE);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(window, region), ERROR) << "a window region";
  DeleteObject(region);
  EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(IsWindowEnabled(window));
  HWND first = GetTopWindow(nullptr);
  while (first && !IsWindowVisible(first)) first = GetWindow(first, GW_HWNDNEXT);
  EXPECT_EQ(first, window) << "another window above it";
}

// The virtual screen that the fake metrics describe.
RECT MetricsRect() {
  return RECT{fakeMetrics.x, fakeMetrics.y, fakeMetrics.x + fakeMetrics.width, fakeMetrics.y + fakeMetrics.height};
}

// Dispatches what has been posted to the thread, as the saver's loop would next, but for the
// closes that the rules post when a placement takes the activation away: those are tested with
// the rules.
void RunPosted() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE))
    if (message.message != WM_CLOSE) DispatchMessageA(&message);
}

void Tick(HWND window) { SendMessageA(window, WM_TIMER, 1, 0); }

// A topmost window of another thread, as another program's would be (the saver's own thread may
// put its windows above the saver), not yet shown.
class ForeignWindow {
public:
  ForeignWindow() {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &ForeignWindow::Run, this, 0, nullptr);
    WaitForSingleObject(ready_, 10000);
  }
  ~ForeignWindow() {
    SetEvent(stop_);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(stop_);
    CloseHandle(ready_);
  }
  HWND window() const { return window_; }

private:
  static DWORD WINAPI Run(void* self) {
    ForeignWindow* me = static_cast<ForeignWindow*>(self);
    me->window_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "Other", WS_POPUP, 100, 100, 200,
                                  100, nullptr, nullptr, nullptr, nullptr);
    SetEvent(me->ready_);
    while (MsgWaitForMultipleObjects(1, &me->stop_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    DestroyWindow(me->window_);
    return 0;
  }
  HANDLE ready_, stop_, thread_;
  HWND window_ = nullptr;
};

// ---- A display change ---------------------------------------------------------------------------

struct DisplayCase {
  const char* name;
  State state;
  Metrics metrics;
  bool follows;  // the window takes this rectangle, on top, drawn again, a new reference point
  RECT rect;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayChange : public PlacementTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayChange, IsFollowedOnlyWhenTheScreenChangedAndExcusesOnlyTheSystemsMove) {
  const DisplayCase& c = GetParam();
  HWND window = MakeWindowIn(c.state);
  SaverState.isPlacing = FALSE;
  UpdateWindow(window);  // the first paint is over: what is painted next, the change asked for
  RECT before = WindowRect(window);
  fakeMetrics = c.metrics;
  SaverState.lastCursor = POINT{10, 10};
  WindowSystem.cursor = POINT{-600, 900};  // the system moved it off a monitor that went, say
  fakeSystem_.Watch(WM_ERASEBKGND);

  EXPECT_EQ(SendMessageA(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768)), 0);

  RECT after = WindowRect(window);
  if (c.follows) {
    ExpectAsMade(window, c.rect);
    EXPECT_EQ(SaverState.lastCursor.x, -600);
    EXPECT_EQ(SaverState.lastCursor.y, 900);
  } else {
    EXPECT_TRUE(Same(after, before)) << Text(after);
    EXPECT_EQ(SaverState.lastCursor.x, 10);
    EXPECT_EQ(SaverState.lastCursor.y, 10);
  }
  // The whole window is drawn again on black, so that no line stays where the old corner was.
  UpdateWindow(window);
  if (c.follows) {
    EXPECT_GE(WindowSystem.defaults, 1) << "no erase of the background";
  } else {
    EXPECT_EQ(WindowSystem.defaults, 0) << "erases of the background";
  }
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 0) << "a display change is no touch of the user's";
  if (c.state == kPreview) return;  // a preview has no movement rule

  // The system may yet move the cursor off a monitor that went, within moments: that movement
  // is its own. After a change that changed nothing there is nothing to excuse.
  fakeTick += 200;
  WindowSystem.cursor = POINT{0, 767};
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), c.follows ? 0 : 1) << "the system's own movement";
  // A drift of 5 later on is the user's again.
  fakeTick += 2000;
  WindowSystem.cursor = POINT{5, 767};
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 1) << "a drift of 5 after the system's own";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayChange,
    ::testing::Values(
        DisplayCase{"MonitorAddedLeft", kGuarded, kTwoMonitors, true, kTwoMonitorsRect},
        DisplayCase{"PrimaryMovedRight", kGuarded, {0, -200, 2304, 1224, 1280, 1024}, true, {0, -200, 2304, 1024}},
        DisplayCase{"PrimaryResized", kGuarded, {0, 0, 800, 600, 800, 600}, true, {0, 0, 800, 600}},
        // Windows 95 and NT 4.0 answer 0 for the virtual screen: the screen is the primary one.
        DisplayCase{"OneMonitorSystem", kGuarded, {0, 0, 0, 0, 800, 600}, true, {0, 0, 800, 600}},
        // A colour depth changed, or another program only claims a change.
        DisplayCase{"NothingChanged", kGuarded, kOneMonitor, false, {}},
        DisplayCase{"PreviewLeftToItsHost", kPreview, kTwoMonitors, false, {}}),
    [](const ::testing::TestParamInfo<DisplayCase>& row) { return std::string(row.param.name); });

TEST_F(PlacementTest, AMoveLaterThanMomentsAfterAChangeIsTheUsers) {
  HWND window = AfterAMonitorWasAdded();
  fakeTick += 1500;
  WindowSystem.cursor = POINT{50, 0};
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 1) << "the first move, 1.5 s after the change, was excused";
}

TEST_F(PlacementTest, ClaimedChangesAfterARealOneExcuseNothing) {
  HWND window = AfterAMonitorWasAdded();
  fakeTick += 2000;
  // Another program posts the notice again and again; the mouse moves between two of them.
  for (int i = 0; i < 50; ++i) {
    SendMessageA(window, WM_DISPLAYCHANGE, 32, 0);
    fakeTick += 20;
  }
  WindowSystem.cursor = POINT{5, 0};
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 1);
  ExpectAsMade(window, kTwoMonitorsRect);
}

INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The password dialog is a top-level dialog of the saver's; after a change it is brought onto a
// monitor that is there.
TEST_F(PlacementTest, ThePasswordDialogIsBroughtBackOntoAMonitor) {
  HWND window = MakeWindowIn(kGuarded);
  struct {
    DLGTEMPLATE head;
    WORD menu, dialogClass, title;
  } dialogTemplate = {{WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 120, 60}, 0, 0, 0};
  HWND dialog = CreateDialogIndirectParamA(nullptr, &dialogTemplate.head, window, &PlainDialog, 0);
  ASSERT_NE(dialog, nullptr);
  // Where a monitor was before the change: a long way off every monitor that is there.
  SetWindowPos(dialog, nullptr, 6000, 6000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetActiveWindow(dialog);
  SaverState.isVerifying = TRUE;
  EnableWindow(window, FALSE);
  fakeMetrics = kTwoMonitors;

  SendMessageA(window, WM_DISPLAYCHANGE, 32, 0);

  RECT dialogRect = WindowRect(dialog);

  EXPECT_NE(MonitorFromRect(&dialogRect, MONITOR_DEFAULTTONULL), nullptr) << Text(dialogRect);
  EXPECT_EQ(dialogRect.right - dialogRect.left, 270) << "the dialog was resized";
  EXPECT_EQ(GetTopWindow(nullptr), dialog) << "the dialog is no longer above the saver";
  EnableWindow(window, TRUE);
  DestroyWindow(dialog);
}

// ---- Another program's placement: WM_WINDOWPOSCHANGING ------------------------------------------

const HWND kOtherWindow = reinterpret_cast<HWND>(0x1234);
const UINT kNoMoveNoSize = SWP_NOMOVE | SWP_NOSIZE;
const HWND kTop = HWND_TOPMOST, kNoTop = HWND_NOTOPMOST, kBottom = HWND_BOTTOM;

struct PositionRequest {
  const char* name;
  HWND insertAfter;
  int x, y, cx, cy;
  UINT flags;
};

// Corrected to the screen, raised to the top when the z-order changes at all, never hidden.
struct CorrectedCase {
  PositionRequest asked;
  HWND insertAfterThen;
  UINT flagsThen;
};

void PrintTo(const CorrectedCase& c, std::ostream* os) { *os << c.asked.name; }

class PositionCorrected : public PlacementTest, public ::testing::WithParamInterface<CorrectedCase> {};

TEST_P(PositionCorrected, ToTheScreenOnTopAndShown) {
  const CorrectedCase& c = GetParam();
  HWND window = MakeWindowIn(kGuarded);
  const PositionRequest& r = c.asked;
  WINDOWPOS pos = {window, r.insertAfter, r.x, r.y, r.cx, r.cy, r.flags};

  SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));

  EXPECT_EQ(pos.hwnd, window);
  EXPECT_EQ(pos.x, 0);
  EXPECT_EQ(pos.y, 0);
  EXPECT_EQ(pos.cx, 1024);
  EXPECT_EQ(pos.cy, 768);
  EXPECT_EQ(pos.hwndInsertAfter, c.insertAfterThen);
  EXPECT_EQ(pos.flags, c.flagsThen);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PositionCorrected,
    ::testing::Values(
        CorrectedCase{{"OffTheScreen", nullptr, 5000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER}, nullptr,
                      SWP_NOSIZE | SWP_NOZORDER},
        CorrectedCase{{"OnePixel", nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER}, nullptr, SWP_NOMOVE | SWP_NOZORDER},
        CorrectedCase{{"Shorter", nullptr, 0, 0, 1024, 700, SWP_NOMOVE | SWP_NOZORDER}, nullptr,
                      SWP_NOMOVE | SWP_NOZORDER},
        CorrectedCase{{"MovedAndSized", nullptr, 40, 40, 300, 200, SWP_NOZORDER}, nullptr, SWP_NOZORDER},
        CorrectedCase{{"ToTheBottom", kBottom, 0, 0, 0, 0, kNoMoveNoSize}, kTop, kNoMoveNoSize},
        CorrectedCase{{"NotTopmost", kNoTop, 0, 0, 0, 0, kNoMoveNoSize}, kTop, kNoMoveNoSize},
        CorrectedCase{{"BehindAnotherWindow", kOtherWindow, 0, 0, 0, 0, kNoMoveNoSize}, kTop, kNoMoveNoSize},
        CorrectedCase{{"ToTheTop", HWND_TOP, 0, 0, 0, 0, kNoMoveNoSize}, kTop, kNoMoveNoSize},
        // Without a change of the z-order the window stays where it is in it.
        CorrectedCase{{"NoZOrderChange", kBottom, 0, 0, 0, 0, kNoMoveNoSize | SWP_NOZORDER}, kBottom,
                      kNoMoveNoSize | SWP_NOZORDER},
        CorrectedCase{{"Hidden", nullptr, 0, 0, 0, 0, kNoMoveNoSize | SWP_NOZORDER | SWP_HIDEWINDOW}, nullptr,
                      kNoMoveNoSize | SWP_NOZORDER},
        CorrectedCase{{"HiddenAtTheBottom", kBottom, 9, 9, 1, 1, SWP_HIDEWINDOW | SWP_NOACTIVATE}, kTop,
                      SWP_NOACTIVATE}),
    [](const ::testing::TestParamInfo<CorrectedCase>& row) { return std::string(row.param.asked.name); });

// Its own placements and its close go through as asked; a preview is its host's.
struct LetThroughCase {
  State state;
  PositionRequest asked;
};

void PrintTo(const LetThroughCase& c, std::ostream* os) { *os << c.asked.name << Name(c.state); }

class PositionLetThrough : public PlacementTest, public ::testing::WithParamInterface<LetThroughCase> {};

TEST_P(PositionLetThrough, AsAsked) {
  const LetThroughCase& c = GetParam();
  HWND window = MakeWindowIn(c.state);
  const PositionRequest& r = c.asked;
  WINDOWPOS pos = {window, r.insertAfter, r.x, r.y, r.cx, r.cy, r.flags};

  SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));

  EXPECT_EQ(pos.x, r.x);
  EXPECT_EQ(pos.y, r.y);
  EXPECT_EQ(pos.cx, r.cx);
  EXPECT_EQ(pos.cy, r.cy);
  EXPECT_EQ(pos.hwndInsertAfter, r.insertAfter);
  EXPECT_EQ(pos.flags, r.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PositionLetThrough,
    ::testing::Values(
        LetThroughCase{kPlacing, {"OffTheScreen", nullptr, 5000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER}},
        LetThroughCase{kEnding, {"Hidden", nullptr, 0, 0, 0, 0, kNoMoveNoSize | SWP_NOZORDER | SWP_HIDEWINDOW}},
        LetThroughCase{kPreview, {"OnePixel", nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER}},
        LetThroughCase{kPreview, {"Hidden", nullptr, 0, 0, 0, 0, kNoMoveNoSize | SWP_NOZORDER | SWP_HIDEWINDOW}}),
    [](const ::testing::TestParamInfo<LetThroughCase>& row) {
      return std::string(row.param.asked.name) + Name(row.param.state);
    });

// ---- Another program's style: WM_STYLECHANGING --------------------------------------------------

struct StyleCase {
  const char* name;
  State state;
  int which;  // GWL_STYLE or GWL_EXSTYLE
  DWORD before;
  DWORD asked;
  DWORD then;
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name << Name(c.state); }

class StyleChanging : public PlacementTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleChanging, KeepsTheStylesItWasMadeWith) {
  const StyleCase& c = GetParam();
  HWND window = MakeWindowIn(c.state);
  STYLESTRUCT style = {c.before, c.asked};

  SendMessageA(window, WM_STYLECHANGING, static_cast<WPARAM>(c.which), reinterpret_cast<LPARAM>(&style));

  EXPECT_EQ(style.styleNew, c.then) << std::hex << style.styleNew;
}

const DWORD kFull = kFullScreenStyle, kFullEx = kFullScreenExStyle;

INSTANTIATE_TEST_SUITE_P(
    Requests, StyleChanging,
    ::testing::Values(
        StyleCase{"NotVisible", kGuarded, GWL_STYLE, kFull, kFull & ~WS_VISIBLE, kFull},
        StyleCase{"Minimized", kGuarded, GWL_STYLE, kFull, kFull | WS_MINIMIZE, kFull},
        StyleCase{"Maximized", kGuarded, GWL_STYLE, kFull, kFull | WS_MAXIMIZE, kFull},
        StyleCase{"MinimizedAndHidden", kGuarded, GWL_STYLE, kFull, WS_POPUP | WS_MINIMIZE, kFull},
        StyleCase{"Caption", kGuarded, GWL_STYLE, kFull, kFull | WS_CAPTION | WS_SYSMENU, kFull},
        StyleCase{"ThickFrame", kGuarded, GWL_STYLE, kFull, kFull | WS_THICKFRAME, kFull},
        StyleCase{"Border", kGuarded, GWL_STYLE, kFull, kFull | WS_BORDER, kFull},
        StyleCase{"ScrollBars", kGuarded, GWL_STYLE, kFull, kFull | WS_HSCROLL | WS_VSCROLL, kFull},
        StyleCase{"NoLongerClipping", kGuarded, GWL_STYLE, kFull, WS_POPUP | WS_VISIBLE, kFull},
        StyleCase{"AChild", kGuarded, GWL_STYLE, kFull, WS_CHILD | WS_VISIBLE, kFull},
        StyleCase{"Disabled", kGuarded, GWL_STYLE, kFull, kFull | WS_DISABLED, kFull},
        // Neither can a style change show a window that is not shown (only a show can).
        StyleCase{"ShownWhileHidden", kGuarded, GWL_STYLE, kFull & ~WS_VISIBLE, kFull | WS_CAPTION,
                  kFull & ~WS_VISIBLE},
        // While its own password dialog is up, the window stays disabled.
        StyleCase{"EnabledUnderItsDialog", kGuarded, GWL_STYLE, kFull | WS_DISABLED, kFull, kFull | WS_DISABLED},
        StyleCase{"NotTopmost", kGuarded, GWL_EXSTYLE, kFullEx, 0, kFullEx},
        StyleCase{"ToolWindow", kGuarded, GWL_EXSTYLE, kFullEx, kFullEx | WS_EX_TOOLWINDOW, kFullEx},
        StyleCase{"Edges", kGuarded, GWL_EXSTYLE, kFullEx, kFullEx | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, kFullEx},
        StyleCase{"LayeredAndClickThrough", kGuarded, GWL_EXSTYLE, kFullEx,
                  kFullEx | WS_EX_LAYERED | WS_EX_TRANSPARENT, kFullEx},
        StyleCase{"NotVisible", kEnding, GWL_STYLE, kFull, kFull & ~WS_VISIBLE, kFull & ~WS_VISIBLE},
        StyleCase{"Caption", kPlacing, GWL_STYLE, kFull, kFull | WS_CAPTION, kFull | WS_CAPTION},
        StyleCase{"NotVisible", kPreview, GWL_STYLE, kFull, kFull & ~WS_VISIBLE, kFull & ~WS_VISIBLE},
        StyleCase{"NotTopmost", kPreview, GWL_EXSTYLE, kFullEx, 0, 0}),
    [](const ::testing::TestParamInfo<StyleCase>& row) {
      return std::string(row.param.name) + Name(row.param.state);
    });

TEST_F(PlacementTest, TheWindowIsMadeWithTheStylesThatItKeeps) {
  SaverState.isPlacing = TRUE;
  HWND window = CreateWindowExA(kFullScreenExStyle, kSaverClass, kSaverTitle, kFullScreenStyle, 0, 0, 1024, 768,
                                nullptr, nullptr, SaverState.instance, nullptr);
  saver_ = window;
  SaverState.isPlacing = FALSE;
  ASSERT_NE(window, nullptr);
  DrainMessages();
  ExpectAsMade(window, kOneMonitorRect);
  EXPECT_TRUE(IsPlacedFullScreen(window));
}

// ---- What gets through is put back ---------------------------------------------------------------

// How the change reaches the window: with a notification, after which the loop's next turn puts
// it back, or with none, after which the next tick does.
enum Route { kNotified, kUnnoticed };

struct PutBackCase {
  const char* name;
  Route route;
  void (*change)(HWND window, HWND other);
};

void PrintTo(const PutBackCase& c, std::ostream* os) { *os << c.name; }

class PutBack : public PlacementTest, public ::testing::WithParamInterface<PutBackCase> {};

TEST_P(PutBack, TheWholeStateAsMade) {
  const PutBackCase& c = GetParam();
  HWND window = MakeWindowIn(kGuarded);
  HWND other = MakeParentWindow(300, 200);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DrainMessages();
  ExpectAsMade(window, kOneMonitorRect);
  ForeignWindow foreign;
  if (c.change) {
    c.change(window, other);
  } else {
    // Another program shows its topmost window once, over the saver, and never raises it again.
    SetWindowPos(foreign.window(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  RunPosted();
  if (c.route == kUnnoticed) {
    EXPECT_FALSE(IsPlacedFullScreen(window)) << "the change did not get through: the row tests nothing";
    // Another thread may yet restack its window in its own handling of the show, after the first
    // tick: the next one answers that, as the saver's next tick would.
    for (int tick = 0; tick < 3 && (tick == 0 || !IsPlacedFullScreen(window)); ++tick) {
      Sleep(100);
      Tick(window);
      RunPosted();
    }
  }

  ExpectAsMade(window, kOneMonitorRect);
  EXPECT_TRUE(IsPlacedFullScreen(window));
  EXPECT_FALSE(SaverState.isPlacing) << "the guard is off after the put-back";
}

void FrameStyle(HWND w, LONG add) {
  SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | add);
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PutBack,
    ::testing::Values(
        PutBackCase{"Minimized", kNotified, [](HWND w, HWND) { ShowWindow(w, SW_MINIMIZE); }},
        PutBackCase{"MinimizedWithoutActivation", kNotified, [](HWND w, HWND) { ShowWindow(w, SW_SHOWMINNOACTIVE); }},
        PutBackCase{"ClosedToAnIcon", kNotified, [](HWND w, HWND) { CloseWindow(w); }},
        PutBackCase{"Maximized", kNotified, [](HWND w, HWND) { ShowWindow(w, SW_MAXIMIZE); }},
        PutBackCase{"Hidden", kNotified, [](HWND w, HWND) { ShowWindow(w, SW_HIDE); }},
        // Without WM_WINDOWPOSCHANGING nothing can be corrected in advance.
        PutBackCase{"MovedWithoutAsking", kNotified,
                    [](HWND w, HWND) { SetWindowPos(w, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING); }},
        PutBackCase{"SizedWithoutAsking", kNotified,
                    [](HWND w, HWND) { SetWindowPos(w, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOSENDCHANGING); }},
        PutBackCase{"ShorterWithoutAsking", kNotified,
                    [](HWND w, HWND) { SetWindowPos(w, nullptr, 0, 0, 1024, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOSENDCHANGING); }},
        PutBackCase{"NotTopmostWithoutAsking", kNotified,
                    [](HWND w, HWND) { SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOSENDCHANGING); }},
        PutBackCase{"Moved", kNotified, [](HWND w, HWND) { MoveWindow(w, 100, 100, 50, 50, TRUE); }},
        PutBackCase{"EmptyRegion", kNotified, [](HWND w, HWND) { SetWindowRgn(w, CreateRectRgn(0, 0, 0, 0), TRUE); }},
        PutBackCase{"RegionWithAHole", kNotified,
                    [](HWND w, HWND) {
                      HRGN all = CreateRectRgn(0, 0, 1024, 768), hole = CreateRectRgn(300, 300, 600, 500);
                      CombineRgn(all, all, hole, RGN_DIFF);
                      DeleteObject(hole);
                      SetWindowRgn(w, all, FALSE);
                    }},
        PutBackCase{"CaptionAndFrame", kNotified, [](HWND w, HWND) { FrameStyle(w, WS_CAPTION | WS_THICKFRAME); }},
        PutBackCase{"ScrollBarShown", kNotified, [](HWND w, HWND) { ShowScrollBar(w, SB_BOTH, TRUE); }},
        PutBackCase{"LayeredAndClickThrough", kNotified,
                    [](HWND w, HWND) {
                      SetWindowLongA(w, GWL_EXSTYLE, GetWindowLongA(w, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_TRANSPARENT);
                      SetLayeredWindowAttributes(w, 0, 0, LWA_ALPHA);
                    }},
        PutBackCase{"DrawingOff", kNotified, [](HWND w, HWND) { SendMessageA(w, WM_SETREDRAW, FALSE, 0); }},
        PutBackCase{"Disabled", kNotified, [](HWND w, HWND) { EnableWindow(w, FALSE); }},
        PutBackCase{"AChildOfAnotherWindow", kUnnoticed, [](HWND w, HWND other) { SetParent(w, other); }},
        PutBackCase{"AMessageOnlyWindow", kUnnoticed, [](HWND w, HWND) { SetParent(w, HWND_MESSAGE); }},
        PutBackCase{"Owned", kUnnoticed,
                    [](HWND w, HWND other) { SetWindowLongA(w, GWL_HWNDPARENT, reinterpret_cast<LONG>(other)); }},
        PutBackCase{"VisibleBitCleared", kUnnoticed,
                    [](HWND w, HWND) {
                      // As drawing turned off is on Windows: the bit goes, with no word to the window.
                      DefWindowProcA(w, WM_SETREDRAW, FALSE, 0);
                    }},
        PutBackCase{"AnotherWindowShownAbove", kUnnoticed, nullptr}),
    [](const ::testing::TestParamInfo<PutBackCase>& row) { return std::string(row.param.name); });

// The guard pauses for each of the saver's own placements and holds again after every one: a
// second push in one run, or one after a display change, is corrected as the first was.
struct OwnPlacementCase {
  const char* name;
  void (*place)(HWND window);
};

void PrintTo(const OwnPlacementCase& c, std::ostream* os) { *os << c.name; }

class GuardAfterOwnPlacement : public PlacementTest, public ::testing::WithParamInterface<OwnPlacementCase> {};

TEST_P(GuardAfterOwnPlacement, HoldsForTheNextPush) {
  HWND window = MakeWindowIn(kGuarded);
  for (int push = 0; push < 2; ++push) {
    GetParam().place(window);
    RunPosted();
    ASSERT_FALSE(SaverState.isPlacing);
    SetWindowPos(window, HWND_BOTTOM, 300, 300, 20, 20, SWP_NOACTIVATE);
    RunPosted();
    ExpectAsMade(window, MetricsRect());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, GuardAfterOwnPlacement,
    ::testing::Values(
        OwnPlacementCase{"Creation", [](HWND) {}},
        OwnPlacementCase{"DisplayChange",
                         [](HWND w) {
                           fakeMetrics = fakeMetrics.width == 1024 ? kTwoMonitors : kOneMonitor;
                           SendMessageA(w, WM_DISPLAYCHANGE, 32, 0);
                         }},
        OwnPlacementCase{"PutBack", [](HWND w) { ShowWindow(w, SW_MINIMIZE); }},
        OwnPlacementCase{"TickPutBack",
                         [](HWND w) {
                           DefWindowProcA(w, WM_SETREDRAW, FALSE, 0);
                           SendMessageA(w, WM_TIMER, 1, 0);
                         }}),
    [](const ::testing::TestParamInfo<OwnPlacementCase>& row) { return std::string(row.param.name); });

TEST_F(PlacementTest, APlacementInsideAnotherLeavesTheOuterOnesPause) {
  HWND window = MakeWindowIn(kGuarded);
  SaverState.isPlacing = TRUE;
  PlaceFullScreen(window);
  EXPECT_TRUE(SaverState.isPlacing);
  SaverState.isPlacing = FALSE;
}

TEST_F(PlacementTest, APlacementRequestIsAnsweredWhereTheWindowIsKept) {
  HWND window = MakeWindowIn(kGuarded);
  fakeSystem_.Watch(kPlacementRequest);
  EXPECT_EQ(SendMessageA(window, kPlacementRequest, 0, 0), 0);
  EXPECT_EQ(WindowSystem.defaults, 0);
}

TEST_F(PlacementTest, APreviewPassesAPlacementRequestOn) {
  HWND window = MakeWindowIn(kPreview);
  fakeSystem_.Watch(kPlacementRequest);
  EXPECT_EQ(SendMessageA(window, kPlacementRequest, 0, 0), kDefaultResult);
  EXPECT_EQ(WindowSystem.defaults, 1) << "a preview's unknown message did not reach the default handling";
}

int placementRequests;
ImportHook* postHook;
BOOL WINAPI CountPlacementRequests(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPlacementRequest) ++placementRequests;
  return postHook->Original<decltype(&PostMessageA)>()(window, message, wParam, lParam);
}

TEST_F(PlacementTest, TheCloseThatEndsItHidesAndDestroysTheWindow) {
  HOOK(post, "USER32.dll", PostMessageA, CountPlacementRequests);
  postHook = &post;
  HWND window = MakeSaverWindow();
  DrainMessages();
  placementRequests = 0;
  fakeSystem_.Watch(WM_NULL);
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(SaverState.isEnding);
  EXPECT_EQ(placementRequests, 0) << "the closing window asked to be put back";
}

BOOL WINAPI RefusePassword(HWND) { return FALSE; }

TEST_F(PlacementTest, ARefusedCloseLeavesTheWindowKept) {
  HWND window = MakeWindowIn(kGuarded);
  SaverState.isWin9x = TRUE;
  SaverState.verifyPassword = &RefusePassword;
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(SaverState.isEnding);
  WINDOWPOS pos = {window, nullptr, 300, 300, 10, 10, SWP_NOZORDER | SWP_HIDEWINDOW};
  SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  EXPECT_EQ(pos.cx, 1024) << "a refused close turned the guard off";
  EXPECT_EQ(pos.flags, static_cast<UINT>(SWP_NOZORDER));
}

}  // namespace
