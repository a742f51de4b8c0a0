// Where the full-screen window belongs and how it stays there: what it takes from a display change,
// what it corrects of another program's placements and styles, what it puts back afterwards, and
// what it lets through (its own placements, its close, a preview).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/host/FakeWindowSystem.h"
#include "tests/support/SaverFixture.h"

namespace {

// A monitor of 1280 x 1024 left of the primary one of 1024 x 768.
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

class PlacementTest : public SaverWindowTest {
protected:
  void SetUp() override {
    SaverWindowTest::SetUp();
    ASSERT_TRUE(fakeSystem_.Installed());
    ASSERT_TRUE(metrics_.Installed());
    fakeMetrics = kTwoMonitors;
  }
  HWND MakeWindowIn(State state) {
    HWND window = state == kPreview ? MakePreviewWindow(MakeParentWindow(640, 480)) : MakeSaverWindow();
    DrainMessages();
    SaverState.isPlacing = state == kPlacing;
    SaverState.isEnding = state == kEnding;
    return window;
  }
  FakeWindowSystem fakeSystem_;
  ImportHook metrics_{"USER32.dll", "GetSystemMetrics", reinterpret_cast<void*>(&FakeGetSystemMetrics)};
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

// Dispatches what has been posted to the thread, as the saver's loop would next, but for the
// closes that the rules post when a placement takes the activation away: those are tested with
// the rules.
void RunPosted() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE))
    if (message.message != WM_CLOSE) DispatchMessageA(&message);
}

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

TEST_P(DisplayChange, TheFullScreenWindowTakesTheNewScreen) {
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
    EXPECT_TRUE(Same(after, c.rect)) << Text(after);
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(window));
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

  // The system may yet move the cursor off a monitor that went: the movement that it reports
  // next is its own. From there the rule holds again.
  WindowSystem.cursor = POINT{0, 767};
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 0) << "the system's own movement ended the saver";
  WindowSystem.cursor = POINT{5, 767};
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), c.follows ? 1 : 0) << "a drift of 5 after the system's own";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayChange,
    ::testing::Values(
        DisplayCase{"MonitorAddedLeft", kGuarded, kTwoMonitors, true, kTwoMonitorsRect},
        DisplayCase{"PrimaryMovedRight", kGuarded, {0, -200, 2304, 1224, 1280, 1024}, true, {0, -200, 2304, 1024}},
        // Windows 95 and NT 4.0 answer 0 for the virtual screen: the screen is the primary one.
        DisplayCase{"OneMonitorSystem", kGuarded, {0, 0, 0, 0, 800, 600}, true, {0, 0, 800, 600}},
        DisplayCase{"PreviewLeftToItsHost", kPreview, kTwoMonitors, false, {}}),
    [](const ::testing::TestParamInfo<DisplayCase>& row) { return std::string(row.param.name); });

// ---- Another program's placement: WM_WINDOWPOSCHANGING ------------------------------------------

const HWND kOtherWindow = reinterpret_cast<HWND>(0x1234);
const UINT kNoMoveNoSize = SWP_NOMOVE | SWP_NOSIZE;

struct PositionCase {
  const char* name;
  State state;
  HWND insertAfter;
  int x, y, cx, cy;
  UINT flags;
  bool corrected;  // else the request goes through as it came
  HWND insertAfterThen;
  UINT flagsThen;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name << Name(c.state); }

class PositionChanging : public PlacementTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionChanging, KeepsTheVirtualScreenOnTopAndShown) {
  const PositionCase& c = GetParam();
  HWND window = MakeWindowIn(c.state);
  WINDOWPOS pos = {window, c.insertAfter, c.x, c.y, c.cx, c.cy, c.flags};

  SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));

  if (c.corrected) {
    EXPECT_EQ(pos.x, kTwoMonitorsRect.left);
    EXPECT_EQ(pos.y, kTwoMonitorsRect.top);
    EXPECT_EQ(pos.cx, kTwoMonitorsRect.right - kTwoMonitorsRect.left);
    EXPECT_EQ(pos.cy, kTwoMonitorsRect.bottom - kTwoMonitorsRect.top);
    EXPECT_EQ(pos.hwndInsertAfter, c.insertAfterThen);
    EXPECT_EQ(pos.flags, c.flagsThen);
  } else {
    EXPECT_EQ(pos.x, c.x);
    EXPECT_EQ(pos.y, c.y);
    EXPECT_EQ(pos.cx, c.cx);
    EXPECT_EQ(pos.cy, c.cy);
    EXPECT_EQ(pos.hwndInsertAfter, c.insertAfter);
    EXPECT_EQ(pos.flags, c.flags);
  }
  EXPECT_EQ(pos.hwnd, window);
}

const HWND kTop = HWND_TOPMOST, kNoTop = HWND_NOTOPMOST, kBottom = HWND_BOTTOM;

INSTANTIATE_TEST_SUITE_P(
    Requests, PositionChanging,
    ::testing::Values(
        //           name, state, insertAfter, x, y, cx, cy, flags, corrected, insertAfterThen, flagsThen
        PositionCase{"OffTheScreen", kGuarded, nullptr, 5000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER, true,
                     nullptr, SWP_NOSIZE | SWP_NOZORDER},
        PositionCase{"OnePixel", kGuarded, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER, true, nullptr,
                     SWP_NOMOVE | SWP_NOZORDER},
        PositionCase{"MovedAndSized", kGuarded, nullptr, 40, 40, 300, 200, SWP_NOZORDER, true, nullptr, SWP_NOZORDER},
        PositionCase{"ToTheBottom", kGuarded, kBottom, 0, 0, 0, 0, kNoMoveNoSize, true, kTop, kNoMoveNoSize},
        PositionCase{"NotTopmost", kGuarded, kNoTop, 0, 0, 0, 0, kNoMoveNoSize, true, kTop, kNoMoveNoSize},
        PositionCase{"BehindAnotherWindow", kGuarded, kOtherWindow, 0, 0, 0, 0, kNoMoveNoSize, true, kTop,
                     kNoMoveNoSize},
        PositionCase{"ToTheTop", kGuarded, HWND_TOP, 0, 0, 0, 0, kNoMoveNoSize, true, kTop, kNoMoveNoSize},
        // Without a change of the z-order the window stays where it is in it.
        PositionCase{"NoZOrderChange", kGuarded, kBottom, 0, 0, 0, 0, kNoMoveNoSize | SWP_NOZORDER, true,
                     kBottom, kNoMoveNoSize | SWP_NOZORDER},
        PositionCase{"Hidden", kGuarded, nullptr, 0, 0, 0, 0, kNoMoveNoSize | SWP_NOZORDER | SWP_HIDEWINDOW, true,
                     nullptr, kNoMoveNoSize | SWP_NOZORDER},
        PositionCase{"HiddenAtTheBottom", kGuarded, kBottom, 9, 9, 1, 1, SWP_HIDEWINDOW | SWP_NOACTIVATE, true,
                     kTop, SWP_NOACTIVATE},
        // Its own placements and its close go through; a preview is its host's.
        PositionCase{"OffTheScreen", kPlacing, nullptr, 5000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER, false},
        PositionCase{"Hidden", kEnding, nullptr, 0, 0, 0, 0, kNoMoveNoSize | SWP_NOZORDER | SWP_HIDEWINDOW, false},
        PositionCase{"OnePixel", kPreview, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER, false},
        PositionCase{"Hidden", kPreview, nullptr, 0, 0, 0, 0, kNoMoveNoSize | SWP_NOZORDER | SWP_HIDEWINDOW, false}),
    [](const ::testing::TestParamInfo<PositionCase>& row) {
      return std::string(row.param.name) + Name(row.param.state);
    });

// ---- Another program's style: WM_STYLECHANGING --------------------------------------------------

const DWORD kFullStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

struct StyleCase {
  const char* name;
  State state;
  int which;  // GWL_STYLE or GWL_EXSTYLE
  DWORD asked;
  DWORD then;
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name << Name(c.state); }

class StyleChanging : public PlacementTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleChanging, KeepsItVisibleTopmostAndNeitherMinimizedNorMaximized) {
  const StyleCase& c = GetParam();
  HWND window = MakeWindowIn(c.state);
  STYLESTRUCT style = {c.which == GWL_STYLE ? kFullStyle : static_cast<DWORD>(WS_EX_TOPMOST), c.asked};

  SendMessageA(window, WM_STYLECHANGING, static_cast<WPARAM>(c.which), reinterpret_cast<LPARAM>(&style));

  EXPECT_EQ(style.styleNew, c.then) << std::hex << style.styleNew;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StyleChanging,
    ::testing::Values(
        StyleCase{"NotVisible", kGuarded, GWL_STYLE, kFullStyle & ~WS_VISIBLE, kFullStyle},
        StyleCase{"Minimized", kGuarded, GWL_STYLE, kFullStyle | WS_MINIMIZE, kFullStyle},
        StyleCase{"Maximized", kGuarded, GWL_STYLE, kFullStyle | WS_MAXIMIZE, kFullStyle},
        StyleCase{"MinimizedAndHidden", kGuarded, GWL_STYLE, WS_POPUP | WS_MINIMIZE, WS_POPUP | WS_VISIBLE},
        // What does not move it off the screen is left as asked.
        StyleCase{"Border", kGuarded, GWL_STYLE, kFullStyle | WS_BORDER, kFullStyle | WS_BORDER},
        StyleCase{"NotTopmost", kGuarded, GWL_EXSTYLE, 0, WS_EX_TOPMOST},
        StyleCase{"ToolWindow", kGuarded, GWL_EXSTYLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
                  WS_EX_TOPMOST | WS_EX_TOOLWINDOW},
        StyleCase{"NotVisible", kEnding, GWL_STYLE, kFullStyle & ~WS_VISIBLE, kFullStyle & ~WS_VISIBLE},
        StyleCase{"NotVisible", kPreview, GWL_STYLE, kFullStyle & ~WS_VISIBLE, kFullStyle & ~WS_VISIBLE},
        StyleCase{"NotTopmost", kPreview, GWL_EXSTYLE, 0, 0}),
    [](const ::testing::TestParamInfo<StyleCase>& row) {
      return std::string(row.param.name) + Name(row.param.state);
    });

// ---- What gets through is put back ---------------------------------------------------------------

struct PutBackCase {
  const char* name;
  void (*place)(HWND window);
};

void PrintTo(const PutBackCase& c, std::ostream* os) { *os << c.name; }

class PutBack : public PlacementTest, public ::testing::WithParamInterface<PutBackCase> {};

TEST_P(PutBack, AtTheNextTurnOfTheLoop) {
  HWND window = MakeSaverWindow();
  DrainMessages();
  SaverState.isPlacing = TRUE;
  ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, kTwoMonitorsRect.left, kTwoMonitorsRect.top, 2304, 1024,
                           SWP_NOACTIVATE));
  SaverState.isPlacing = FALSE;
  ASSERT_TRUE(IsPlacedFullScreen(window));

  GetParam().place(window);
  RunPosted();

  EXPECT_TRUE(Same(WindowRect(window), kTwoMonitorsRect)) << Text(WindowRect(window));
  EXPECT_FALSE(IsIconic(window));
  EXPECT_FALSE(IsZoomed(window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(IsPlacedFullScreen(window));
}

INSTANTIATE_TEST_SUITE_P(
    Placements, PutBack,
    ::testing::Values(
        PutBackCase{"Minimized", [](HWND w) { ShowWindow(w, SW_MINIMIZE); }},
        PutBackCase{"MinimizedWithoutActivation", [](HWND w) { ShowWindow(w, SW_SHOWMINNOACTIVE); }},
        PutBackCase{"ClosedToAnIcon", [](HWND w) { CloseWindow(w); }},
        PutBackCase{"Maximized", [](HWND w) { ShowWindow(w, SW_MAXIMIZE); }},
        PutBackCase{"Hidden", [](HWND w) { ShowWindow(w, SW_HIDE); }},
        // Without WM_WINDOWPOSCHANGING nothing can be corrected in advance.
        PutBackCase{"MovedWithoutAsking",
                    [](HWND w) { SetWindowPos(w, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING); }},
        PutBackCase{"SizedWithoutAsking",
                    [](HWND w) { SetWindowPos(w, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOSENDCHANGING); }},
        PutBackCase{"NotTopmostWithoutAsking",
                    [](HWND w) { SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOSENDCHANGING); }},
        PutBackCase{"Moved", [](HWND w) { MoveWindow(w, 100, 100, 50, 50, TRUE); }}),
    [](const ::testing::TestParamInfo<PutBackCase>& row) { return std::string(row.param.name); });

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

}  // namespace
