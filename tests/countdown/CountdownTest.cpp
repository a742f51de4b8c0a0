// The countdown on a real saver window: its timeline to the one hibernate request, what each paint
// draws, the failure line, and the power request itself.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "countdown/Countdown.h"
#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/support/SaverFixture.h"

namespace {

// One TextOutA call as it was made, with the colours and background mode the device context held
// at that moment. The tests compare these values rather than pixels, so they do not depend on the
// font.
struct Drawn {
  int x, y;
  std::string text;
  COLORREF textColour, backColour;
  int backMode;
};
std::vector<Drawn> drawn;
// The replacement functions are plain functions without an object, so they find the real function
// through this pointer. The hook belongs to a fixture that lives for one test, which is why SetUp
// aims the pointer anew each time.
ImportHook* textHook;
LONG fakeHeight;   // what GetTextExtentPoint32A answers for the height; 0 for the real answer
ImportHook* extentHook;

// The text is copied by its length, because TextOutA does not need a terminating null. The call
// then goes on to the real function, so the window is still drawn.
BOOL WINAPI RecordTextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  drawn.push_back(Drawn{x, y, std::string(text, static_cast<size_t>(length)), GetTextColor(dc),
                        GetBkColor(dc), GetBkMode(dc)});
  return textHook->Original<decltype(&TextOutA)>()(dc, x, y, text, length);
}

// The real measurement runs first, so the width and the result stay real and only the height is
// replaced. With a height such as 23, the expected place of the second line does not depend on the
// installed font.
BOOL WINAPI FakeGetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  BOOL ok = extentHook->Original<decltype(&GetTextExtentPoint32A)>()(dc, text, length, size);
  if (fakeHeight) size->cy = fakeHeight;
  return ok;
}

class CountdownTest : public SaverWindowTest {
protected:
  // The hooks are members and so exist before SetUp runs. The file-level pointers must be aimed at
  // them before a test makes a window, since a paint goes through both. Resetting fakeHeight keeps
  // the 23 of one test out of the next.
  void SetUp() override {
    SaverWindowTest::SetUp();
    drawn.clear();
    fakeHeight = 0;
    textHook = &text_;
    extentHook = &extent_;
    ASSERT_TRUE(text_.Installed() && extent_.Installed());
  }
  // Invalidates the window and lets it paint now; returns what the paint drew.
  std::vector<Drawn> Paint(HWND window) {
    drawn.clear();
    // UpdateWindow does nothing when no part of the window is invalid, so the invalidation must
    // come first. It then sends WM_PAINT straight to the window procedure, and the drawn lines are
    // complete when it returns.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return drawn;
  }
  // Sending WM_TIMER by hand makes a tick immediate, so 300 ticks need no waiting. The id 1 is the
  // one the countdown sets its timer with, as TheTimerRunsFromCreationToDestruction checks.
  void Tick(HWND window) { SendMessageA(window, WM_TIMER, 1, 0); }

  ImportHook text_{"GDI32.dll", "TextOutA", reinterpret_cast<void*>(&RecordTextOutA)};
  ImportHook extent_{"GDI32.dll", "GetTextExtentPoint32A", reinterpret_cast<void*>(&FakeGetTextExtentPoint32A)};
};

TEST_F(CountdownTest, TheFirstPaintShows120InWhiteOnOpaqueBlackAtTheTopLeft) {
  HWND window = MakeSaverWindow();
  auto lines = Paint(window);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Hibernating in 120 seconds...  ");
  EXPECT_EQ(lines[0].x, 0);
  EXPECT_EQ(lines[0].y, 0);
  EXPECT_EQ(lines[0].textColour, RGB(255, 255, 255));
  EXPECT_EQ(lines[0].backColour, RGB(0, 0, 0));
  // Opaque text paints its own background, trailing blanks included. As ticks do not erase the
  // window, this is what can cover the end of a longer line drawn before.
  EXPECT_EQ(lines[0].backMode, OPAQUE);
}

struct LineCase {
  LONG seconds;
  const char* text;
};

class CountLine : public CountdownTest, public ::testing::WithParamInterface<LineCase> {};

// The values sit where the text changes: fewer digits from 100 to 99, and the singular at 1.
// "second...." has one letter less and one dot more than "seconds...", so the line keeps its
// length from 2 down to 0. The largest value is the count that narrow windows start with.
TEST_P(CountLine, ReadsAsTheCountSays) {
  HWND window = MakeSaverWindow();
  // Creating the window sets the count from its width, so the test's own value has to be written
  // after that.
  CountdownState.secondsLeft = GetParam().seconds;
  auto lines = Paint(window);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountLine,
    ::testing::Values(LineCase{120, "Hibernating in 120 seconds...  "},
                      LineCase{100, "Hibernating in 100 seconds...  "},
                      LineCase{99, "Hibernating in 99 seconds...  "},
                      LineCase{10, "Hibernating in 10 seconds...  "},
                      LineCase{2, "Hibernating in 2 seconds...  "},
                      LineCase{1, "Hibernating in 1 second....  "},
                      LineCase{0, "Hibernating in 0 seconds...  "},
                      LineCase{536870911, "Hibernating in 536870911 seconds...  "}));

TEST_F(CountdownTest, ATickLowersTheCountAndRepaintsTheWholeWindow) {
  HWND window = MakeSaverWindow();
  CountdownState.secondsLeft = 100;
  EXPECT_EQ(Paint(window)[0].text.size(), 31u);
  // The update region is emptied here, so whatever GetUpdateRect finds below can only come from
  // the tick.
  ValidateRect(window, nullptr);

  EXPECT_EQ(SendMessageA(window, WM_TIMER, 1, 0), 0);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_TRUE(EqualRect(&update, &client)) << "the whole client area";
  // Paint() is not used here: it invalidates the window itself and would hide a tick that failed
  // to do so.
  drawn.clear();
  UpdateWindow(window);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "Hibernating in 99 seconds...  ");
  EXPECT_EQ(drawn[0].text.size(), 30u);
}

// What each tick asks of the system, and what the system does for it: the class has a background
// brush, so an erase, once asked for, is done by the system itself and BeginPaint would not show it.
struct Invalidation {
  HWND window;
  bool wholeClient;
  BOOL erase;
};
std::vector<Invalidation> invalidations;
ImportHook* invalidateHook;
BOOL WINAPI RecordInvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  // A null rectangle means the whole client area to InvalidateRect, so the pointer alone tells
  // whether everything was asked for.
  invalidations.push_back(Invalidation{window, rect == nullptr, erase});
  return invalidateHook->Original<decltype(&InvalidateRect)>()(window, rect, erase);
}
int erasures;
ImportHook* eraseHook;
// The message is counted and still passed on, so the background brush does its work as usual. Only
// erases that reach the default handling are counted.
LRESULT WINAPI CountErasures(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) ++erasures;
  return eraseHook->Original<decltype(&DefWindowProcA)>()(window, message, wParam, lParam);
}

TEST_F(CountdownTest, RealTicksRepaintTheWholeWindowWithoutErasingIt) {
  HWND window = MakeSaverWindow();
  UpdateWindow(window);   // the first paint, and the erase that showing the window asks for
  // Both hooks go in after the first paint, because the erase that belongs to showing the window
  // would otherwise be counted against the ticks.
  HOOK(invalidate, "USER32.dll", InvalidateRect, RecordInvalidateRect);
  invalidateHook = &invalidate;
  HOOK(def, "USER32.dll", DefWindowProcA, CountErasures);
  eraseHook = &def;
  invalidations.clear();
  erasures = 0;
  drawn.clear();

  // Two ticks of the real timer, through a real message loop.
  {
    // GetMessageA blocks while no message comes, so a timer that never fired would keep the loop
    // waiting without end. The watchdog is there for that case.
    Watchdog watchdog("two ticks of the countdown's one-second timer");
    MSG message;
    // The count starts at 120, so the loop ends once the second tick has made it 118. GetMessageA
    // gives 0 for WM_QUIT and -1 for an error, and the comparison with 0 ends the loop on both.
    while (CountdownState.secondsLeft > 118 && GetMessageA(&message, nullptr, 0, 0) > 0)
      DispatchMessageA(&message);
  }
  // WM_PAINT is delivered only when nothing more urgent is queued, so the loop may end before the
  // last tick has been painted. This call paints what is still due.
  UpdateWindow(window);

  EXPECT_EQ(CountdownState.secondsLeft, 118);
  ASSERT_EQ(invalidations.size(), 2u);
  for (const Invalidation& i : invalidations) {
    EXPECT_EQ(i.window, window);
    EXPECT_TRUE(i.wholeClient);
    EXPECT_EQ(i.erase, FALSE) << "a tick asked for the background to be erased";
  }
  EXPECT_EQ(erasures, 0) << "the background was erased between ticks";
  ASSERT_FALSE(drawn.empty());
  // How many paints the loop got through is left open, since invalidations can merge into one
  // paint. Only the last line has a fixed text.
  EXPECT_EQ(drawn.back().text, "Hibernating in 118 seconds...  ");
}

struct WidthCase {
  int width;
  LONG seconds;
};

class ClientWidth : public CountdownTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ClientWidth, BelowThreeHundredTwentyPixelsTheCountNeverRunsOut) {
  HWND window = MakeSaverWindow(GetParam().width, 200);
  RECT client;
  GetClientRect(window, &client);
  // The count is chosen by the client width, so the width is checked before the count. At 320, a
  // border that took a single pixel would move the case to the other side of the limit.
  ASSERT_EQ(client.right, GetParam().width);
  EXPECT_EQ(CountdownState.secondsLeft, GetParam().seconds);
  EXPECT_EQ(Paint(window)[0].text, "Hibernating in " + std::to_string(GetParam().seconds) + " seconds...  ");
}

// The limit lies between 319 and 320, and 1 and 1024 stand well to either side. 536870911 seconds
// are about 17 years, which is how the count "never" runs out although each tick still lowers it.
INSTANTIATE_TEST_SUITE_P(Widths, ClientWidth,
                         ::testing::Values(WidthCase{319, 536870911}, WidthCase{320, 120},
                                           WidthCase{1, 536870911}, WidthCase{1024, 120}));

class Timeline : public CountdownTest, public ::testing::WithParamInterface<BOOL> {};

// The parameter is the system's answer to the request. Tick 119 leaves 1 and tick 120 leaves 0,
// both without a request; tick 121 finds the count at 0 and asks. Ticks 122 to 300 show that
// neither a success nor a failure leads to a second request.
TEST_P(Timeline, Tick121MakesTheOneRequestAndNothingElseEverDoes) {
  Power.answer = GetParam();
  HWND window = MakeSaverWindow();
  for (int tick = 1; tick <= 300; ++tick) {
    Tick(window);
    ASSERT_EQ(CountdownState.secondsLeft, tick < 120 ? 120 - tick : 0) << "tick " << tick;
    ASSERT_EQ(Power.requests, tick < 121 ? 0 : 1) << "tick " << tick;
    // The failure flag goes up in the same tick as the request and only when the answer was FALSE.
    // It then has to stay up for the remaining ticks.
    ASSERT_EQ(CountdownState.hibernateFailed, tick >= 121 && !GetParam() ? TRUE : FALSE) << "tick " << tick;
    if (tick == 120) {
      // The zero is shown for one whole tick before the request is made, so it has to be painted
      // correctly at this point.
      EXPECT_EQ(Paint(window)[0].text, "Hibernating in 0 seconds...  ");
    }
  }
  EXPECT_EQ(Power.suspend, FALSE) << "hibernate, not suspend";
  EXPECT_EQ(Power.force, TRUE);
  EXPECT_FALSE(CountdownState.hibernateArmed);
}

INSTANTIATE_TEST_SUITE_P(Answers, Timeline, ::testing::Values(TRUE, FALSE));

// A preview counts as its width says, and runs out like any other window of its size, but it
// never asks the system to hibernate.
struct PreviewCase {
  int width, height;
  LONG start;
};

class PreviewTimeline : public CountdownTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewTimeline, NeverAsksForHibernation) {
  const PreviewCase& c = GetParam();
  // With a failing answer, an unwanted request would also raise hibernateFailed and add a second
  // line, so it would show in three places below.
  Power.answer = FALSE;
  HWND window = MakePreviewWindow(MakeParentWindow(c.width, c.height));
  ASSERT_TRUE(window);
  // The sizes are those of the parent. A parent 152 wide gives a preview below the 320 limit,
  // which starts at 0x1FFFFFFF; the other parents give 120.
  EXPECT_EQ(CountdownState.secondsLeft, c.start);
  // The count that never runs out is brought near its end, to see what a preview does there.
  if (c.start > 120) CountdownState.secondsLeft = 3;
  // From 120 the count is at 0 after tick 120, which leaves 180 further ticks. A full-screen
  // window would make its request on the first of them.
  for (int tick = 1; tick <= 300; ++tick) Tick(window);

  EXPECT_EQ(Power.requests, 0);
  EXPECT_EQ(CountdownState.secondsLeft, 0);
  EXPECT_FALSE(CountdownState.hibernateFailed);
  auto lines = Paint(window);
  ASSERT_EQ(lines.size(), 1u) << "no failure line: nothing was asked";
  EXPECT_EQ(lines[0].text, "Hibernating in 0 seconds...  ");
}

INSTANTIATE_TEST_SUITE_P(Parents, PreviewTimeline,
                         ::testing::Values(PreviewCase{400, 300, 120}, PreviewCase{320, 240, 120},
                                           PreviewCase{1024, 768, 120}, PreviewCase{152, 112, 0x1FFFFFFF}));

// The size equals that of the first preview case, so the different outcome must come from the kind
// of window and not from its width.
TEST_F(CountdownTest, AFullScreenWindowOfAPreviewsSizeStillHibernates) {
  HWND window = MakeSaverWindow(400, 300);
  for (int tick = 1; tick <= 121; ++tick) Tick(window);
  EXPECT_EQ(Power.requests, 1);
}

TEST_F(CountdownTest, AfterAFailedRequestEveryPaintAddsTheFailureLineAtTheMeasuredHeight) {
  Power.answer = FALSE;
  HWND window = MakeSaverWindow();
  for (int tick = 1; tick <= 121; ++tick) Tick(window);
  ASSERT_TRUE(CountdownState.hibernateFailed);
  // The height is changed only now, after the ticks, and applies to the paints below. The second
  // line then has to start at 23.
  fakeHeight = 23;
  // A tick follows each paint, so the loop also covers ticks 122 to 124. Neither painting nor
  // ticking may clear the failure or repeat the request.
  for (int paint = 0; paint < 3; ++paint) {
    auto lines = Paint(window);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Hibernating in 0 seconds...  ");
    EXPECT_EQ(lines[1].text, "Hibernate() failed.");
    EXPECT_EQ(lines[1].x, 0);
    EXPECT_EQ(lines[1].y, 23);
    Tick(window);
  }
  EXPECT_EQ(Power.requests, 1);
}

// Power.answer stays as the fixture sets it, and the single line expected here takes that to be
// success. Four ticks run past the request, so a late failure line would be seen.
TEST_F(CountdownTest, AfterASuccessfulRequestTheCountZeroStaysAlone) {
  HWND window = MakeSaverWindow();
  for (int tick = 1; tick <= 125; ++tick) Tick(window);
  auto lines = Paint(window);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Hibernating in 0 seconds...  ");
}

// On several monitors the full-screen window covers them all, and its corner may lie on none: the
// lines start at the point of the window at screen (0, 0), the primary monitor's corner.
struct OriginCase {
  const char* name;
  POINT clientOnScreen, origin;
};

// GoogleTest finds this function by the argument's type, so it must be in the same namespace as
// OriginCase. Failure messages then show the case's name instead of its bytes.
void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class TextOrigin : public ::testing::TestWithParam<OriginCase> {};

// The function takes the window's corner in screen coordinates and gives a point in the window, so
// no window is needed. A corner at (-128, -1024) gives (128, 1024). Each axis stops at 0 by
// itself: (-1280, 40) gives (1280, 0), because -40 would lie above the window.
TEST_P(TextOrigin, IsTheWindowsPointAtTheScreenOrigin) {
  POINT origin = CountdownTextOrigin(GetParam().clientOnScreen);
  EXPECT_EQ(origin.x, GetParam().origin.x);
  EXPECT_EQ(origin.y, GetParam().origin.y);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TextOrigin,
    ::testing::Values(OriginCase{"OneMonitor", {0, 0}, {0, 0}},
                      OriginCase{"SecondMonitorLeft", {-1280, 0}, {1280, 0}},
                      OriginCase{"SecondMonitorAbove", {0, -1024}, {0, 1024}},
                      OriginCase{"SecondMonitorAboveAndLeft", {-128, -1024}, {128, 1024}},
                      // No window of the saver starts there; the lines then stay in the window.
                      OriginCase{"WindowRightOfTheOrigin", {100, 0}, {0, 0}},
                      OriginCase{"WindowBelowTheOrigin", {-1280, 40}, {1280, 0}}),
    [](const ::testing::TestParamInfo<OriginCase>& origin) { return origin.param.name; });

struct PlacedCase {
  const char* name;
  bool preview;  // a preview in a parent at (x, y), else a full-screen window there
  int x, y, width, height;
  int lineX, lineY;
};

void PrintTo(const PlacedCase& c, std::ostream* os) { *os << c.name; }

class PlacedWindow : public CountdownTest, public ::testing::WithParamInterface<PlacedCase> {};

TEST_P(PlacedWindow, DrawsBothLinesFromTheScreenOriginInFullScreenOnly) {
  const PlacedCase& c = GetParam();
  HWND window;
  if (c.preview) {
    HWND parent = MakeParentWindow(c.width, c.height);
    ASSERT_TRUE(SetWindowPos(parent, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    window = MakePreviewWindow(parent);
  } else {
    window = MakeSaverWindow(c.width, c.height);
    // SetWindowPos sends its position messages to the window procedure before it returns, so the
    // flag has to be up only for the length of this call.
    SaverState.isPlacing = TRUE;
    ASSERT_TRUE(SetWindowPos(window, nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    SaverState.isPlacing = FALSE;
  }
  ASSERT_TRUE(window);
  POINT corner = {0, 0};
  ClientToScreen(window, &corner);
  // The real position is checked before the text, so that a window which did not land where it was
  // put is not mistaken for a wrong text origin.
  ASSERT_EQ(corner.x, c.x);
  ASSERT_EQ(corner.y, c.y);
  CountdownState.secondsLeft = 0;
  // Count and flag are set by hand, which brings both lines into the paint without 121 ticks and a
  // failed request.
  CountdownState.hibernateFailed = TRUE;
  fakeHeight = 23;

  auto lines = Paint(window);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Hibernating in 0 seconds...  ");
  EXPECT_EQ(lines[0].x, c.lineX);
  EXPECT_EQ(lines[0].y, c.lineY);
  EXPECT_EQ(lines[1].text, "Hibernate() failed.");
  EXPECT_EQ(lines[1].x, c.lineX);
  EXPECT_EQ(lines[1].y, c.lineY + 23) << "directly beneath the count";
}

// The window from -1280 with a width of 2304 reaches 1024 pixels past the screen's origin, so its
// lines start at x 1280. For the preview at (-500, -300) the same sum would give (500, 300),
// outside its 400 by 300 area; its lines start at its own corner.
INSTANTIATE_TEST_SUITE_P(
    Places, PlacedWindow,
    //                           name, preview, x, y, width, height, lineX, lineY
    ::testing::Values(PlacedCase{"FullScreenOneMonitor", false, 0, 0, 1024, 768, 0, 0},
                      PlacedCase{"FullScreenSecondLeft", false, -1280, 0, 2304, 1224, 1280, 0},
                      PlacedCase{"FullScreenSecondAbove", false, -128, -1024, 1280, 1792, 128, 1024},
                      PlacedCase{"PreviewLeftOfTheOrigin", true, -500, -300, 400, 300, 0, 0}),
    [](const ::testing::TestParamInfo<PlacedCase>& placed) { return placed.param.name; });

// The point is left as the caller set it, so the caller gets neither a position nor a changed
// value.
BOOL WINAPI FailClientToScreen(HWND, POINT*) { return FALSE; }

TEST_F(CountdownTest, AnUnreadableWindowPositionDrawsAtTheWindowsCorner) {
  HWND window = MakeSaverWindow();
  UpdateWindow(window);
  InvalidateRect(window, nullptr, FALSE);
  HOOK(position, "USER32.dll", ClientToScreen, FailClientToScreen);
  drawn.clear();
  // The stack is filled just before the call, so that a local variable read without being set
  // would hold a large number and not a zero that happens to look right. The window procedure is
  // called directly for the same reason: sending the message would run other code over the filled
  // stack.
  FillStackBelow(0x7F);
  EXPECT_EQ(HibernateSaverProc(window, WM_PAINT, 0, 0), 0);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].x, 0);
  EXPECT_EQ(drawn[0].y, 0);
}

// Geometry that the system did not give: a client size that cannot be read counts as width 0, and
// an unmeasured count line puts the failure line at the top.
BOOL WINAPI FailGetClientRect(HWND, RECT*) { return FALSE; }
BOOL WINAPI FailGetTextExtentPoint32A(HDC, LPCSTR, int, SIZE*) { return FALSE; }

TEST_F(CountdownTest, AnUnreadableClientSizeGivesTheCountThatNeverRunsOut) {
  HWND window = MakeSaverWindow(640, 480);
  // At 640 wide the count is 120, so the other value at the end can only come from the second
  // WM_CREATE, whose size query fails.
  ASSERT_EQ(CountdownState.secondsLeft, 120);
  HOOK(client, "USER32.dll", GetClientRect, FailGetClientRect);
  FillStackBelow(0x7F);
  // The message carries no creation data, so its handling has to manage with an lParam of 0.
  EXPECT_EQ(HibernateSaverProc(window, WM_CREATE, 0, 0), 0);
  EXPECT_EQ(CountdownState.secondsLeft, 0x1FFFFFFF);
}

TEST_F(CountdownTest, AnUnmeasuredCountLinePutsTheFailureLineAtTheTop) {
  HWND window = MakeSaverWindow();
  UpdateWindow(window);
  CountdownState.secondsLeft = 0;
  CountdownState.hibernateFailed = TRUE;
  InvalidateRect(window, nullptr, FALSE);
  // This hook takes the place of the fixture's measuring function, so fakeHeight plays no part and
  // the size stays unwritten.
  HOOK(extent, "GDI32.dll", GetTextExtentPoint32A, FailGetTextExtentPoint32A);
  drawn.clear();
  FillStackBelow(0x7F);
  EXPECT_EQ(HibernateSaverProc(window, WM_PAINT, 0, 0), 0);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].text, "Hibernate() failed.");
  EXPECT_EQ(drawn[1].x, 0);
  EXPECT_EQ(drawn[1].y, 0);
}

int endPaints;
HDC WINAPI NoPaintDc(HWND, PAINTSTRUCT*) { return nullptr; }
BOOL WINAPI CountEndPaint(HWND, const PAINTSTRUCT*) {
  ++endPaints;
  return TRUE;
}

TEST_F(CountdownTest, APaintWithoutADeviceContextDrawsNothingAndChangesNothing) {
  HWND window = MakeSaverWindow();
  // 42 and a raised failure flag both differ from what a new window starts with, so a paint that
  // reset the state would be noticed.
  CountdownState.secondsLeft = 42;
  CountdownState.hibernateFailed = TRUE;
  drawn.clear();
  endPaints = 0;
  HOOK(begin, "USER32.dll", BeginPaint, NoPaintDc);
  HOOK(end, "USER32.dll", EndPaint, CountEndPaint);
  EXPECT_EQ(SendMessageA(window, WM_PAINT, 0, 0), 0);
  EXPECT_TRUE(drawn.empty());
  // EndPaint belongs to a BeginPaint that succeeded, so it must not be called when there was no
  // device context.
  EXPECT_EQ(endPaints, 0);
  EXPECT_EQ(CountdownState.secondsLeft, 42);
  EXPECT_TRUE(CountdownState.hibernateFailed);
}

struct TimerCall {
  HWND window;
  UINT_PTR id;
  UINT period;
  TIMERPROC callback;
};
std::vector<TimerCall> timers;
std::vector<UINT_PTR> killed;
// The returned id differs from the requested 1, so the test can tell which of the two is stored in
// timerId and later given to KillTimer.
UINT_PTR WINAPI FakeSetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback) {
  timers.push_back(TimerCall{window, id, period, callback});
  return 0x7777;
}
BOOL WINAPI FakeKillTimer(HWND, UINT_PTR id) {
  killed.push_back(id);
  return TRUE;
}

TEST_F(CountdownTest, TheTimerRunsFromCreationToDestruction) {
  timers.clear();
  killed.clear();
  // The timer is set while the window is being created, so the hooks must be in place before
  // MakeSaverWindow.
  HOOK(set, "USER32.dll", SetTimer, FakeSetTimer);
  HOOK(kill, "USER32.dll", KillTimer, FakeKillTimer);
  HWND window = MakeSaverWindow();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].window, window);
  EXPECT_EQ(timers[0].id, 1u);
  EXPECT_EQ(timers[0].period, 1000u);
  EXPECT_EQ(timers[0].callback, nullptr);
  EXPECT_EQ(CountdownState.timerId, 0x7777u);
  // The queue is emptied here, so the WM_QUIT found after DestroyWindow must come from the
  // destruction.
  DrainMessages();

  DestroyWindow(window);
  EXPECT_EQ(killed, std::vector<UINT_PTR>{0x7777});
  MSG quit;
  // Taking the message out of the queue also keeps it from ending the message loop of a later
  // test.
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0u);
}

// Messages that the countdown does not handle reach the default handling unchanged.
struct DefaultCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<DefaultCall> defaults;
ImportHook* defaultHook;
// Only two messages are recorded and answered with 0x600D, a value that shows whether the result
// comes back unchanged. The others go to the real function, because the window still needs its
// default handling while the hook is in place.
LRESULT WINAPI RecordDefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND || message == WM_USER + 7) {
    defaults.push_back(DefaultCall{message, wParam, lParam});
    return 0x600D;
  }
  return defaultHook->Original<decltype(&DefWindowProcA)>()(window, message, wParam, lParam);
}

TEST_F(CountdownTest, OtherMessagesPassOnUnchanged) {
  HWND window = MakeSaverWindow();
  HOOK(def, "USER32.dll", DefWindowProcA, RecordDefWindowProcA);
  defaultHook = &def;
  defaults.clear();
  EXPECT_EQ(HibernateSaverProc(window, WM_ERASEBKGND, 0x1234, 0x5678), 0x600D);
  // All bits set and a negative lParam would show a parameter that was shortened or converted on
  // its way.
  EXPECT_EQ(HibernateSaverProc(window, WM_USER + 7, 0xFFFFFFFF, -2), 0x600D);
  ASSERT_EQ(defaults.size(), 2u);
  EXPECT_EQ(defaults[0].wParam, 0x1234u);
  EXPECT_EQ(defaults[0].lParam, 0x5678);
  EXPECT_EQ(defaults[1].wParam, 0xFFFFFFFFu);
  EXPECT_EQ(defaults[1].lParam, -2);
}

// HibernateNow: the shutdown privilege first, where there is a token, then the request.
struct TokenRecord {
  // These two are the answers the fakes give; the members below record what they were asked.
  BOOL opens = TRUE, finds = TRUE;
  std::vector<std::string> calls;
  DWORD access = 0;
  std::string privilege;
  bool localSystem = false;
  bool adjustArgsOk = false;
};
TokenRecord Token;
// An invented handle that only the fakes understand. FakeCloseHandle picks it out so that it does
// not reach the real CloseHandle.
const HANDLE kToken = reinterpret_cast<HANDLE>(0x7E57);
ImportHook* closeHook;

BOOL WINAPI FakeOpenProcessToken(HANDLE process, DWORD access, HANDLE* token) {
  Token.calls.push_back("open");
  Token.access = access;
  EXPECT_EQ(process, GetCurrentProcess());
  if (!Token.opens) return FALSE;
  *token = kToken;
  return TRUE;
}
BOOL WINAPI FakeLookupPrivilegeValueA(LPCSTR system, LPCSTR name, LUID* luid) {
  Token.calls.push_back("lookup");
  Token.localSystem = system == nullptr;
  Token.privilege = name;
  if (!Token.finds) return FALSE;
  // The adjusting fake looks for the same 19, which proves that the looked-up value is the one
  // passed on.
  luid->LowPart = 19;
  luid->HighPart = 0;
  return TRUE;
}
BOOL WINAPI FakeAdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* privileges,
                                      DWORD length, TOKEN_PRIVILEGES* previous, DWORD* returned) {
  Token.calls.push_back("adjust");
  Token.adjustArgsOk = token == kToken && !disableAll && privileges->PrivilegeCount == 1 &&
                       privileges->Privileges[0].Luid.LowPart == 19 &&
                       privileges->Privileges[0].Attributes == SE_PRIVILEGE_ENABLED && length == 0 &&
                       !previous && !returned;
  return TRUE;
}
BOOL WINAPI FakeCloseHandle(HANDLE handle) {
  if (handle == kToken) {
    Token.calls.push_back("close");
    return TRUE;
  }
  // Other handles closed while the hook is in place are real and still have to be closed.
  return closeHook->Original<decltype(&CloseHandle)>()(handle);
}

struct HibernateCase {
  const char* name;
  BOOL opens, finds, power;
  std::vector<std::string> calls;
};

class HibernateNowTest : public CountdownTest, public ::testing::WithParamInterface<HibernateCase> {};

TEST_P(HibernateNowTest, EnablesWhatItCanThenAsksOnceForHibernation) {
  const HibernateCase& c = GetParam();
  // The record is global, so it starts afresh for each case before its answers are set.
  Token = TokenRecord{};
  Token.opens = c.opens;
  Token.finds = c.finds;
  Power.answer = c.power;
  HOOK(open, "ADVAPI32.dll", OpenProcessToken, FakeOpenProcessToken);
  HOOK(lookup, "ADVAPI32.dll", LookupPrivilegeValueA, FakeLookupPrivilegeValueA);
  HOOK(adjust, "ADVAPI32.dll", AdjustTokenPrivileges, FakeAdjustTokenPrivileges);
  HOOK(close, "KERNEL32.dll", CloseHandle, FakeCloseHandle);
  closeHook = &close;

  EXPECT_EQ(HibernateNow(), c.power != 0);

  // Comparing the whole list checks the order and also what was left out. Without a token nothing
  // is closed; when the lookup fails, the token is closed without an adjustment.
  EXPECT_EQ(Token.calls, c.calls);
  EXPECT_EQ(Token.access, static_cast<DWORD>(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY));
  if (c.opens) {
    EXPECT_EQ(Token.privilege, "SeShutdownPrivilege");
    EXPECT_TRUE(Token.localSystem);
  }
  if (c.opens && c.finds) {
    EXPECT_TRUE(Token.adjustArgsOk);
  }
  // The request is expected once in every case, so a missing token or privilege must not hold it
  // back.
  EXPECT_EQ(Power.requests, 1);
  EXPECT_EQ(Power.suspend, FALSE);
  EXPECT_EQ(Power.force, TRUE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HibernateNowTest,
    ::testing::Values(HibernateCase{"Hibernated", TRUE, TRUE, TRUE, {"open", "lookup", "adjust", "close"}},
                      HibernateCase{"RequestFailed", TRUE, TRUE, FALSE, {"open", "lookup", "adjust", "close"}},
                      HibernateCase{"NoToken", FALSE, TRUE, TRUE, {"open"}},
                      HibernateCase{"NoPrivilege", TRUE, FALSE, FALSE, {"open", "lookup", "close"}}),
    [](const ::testing::TestParamInfo<HibernateCase>& row) { return std::string(row.param.name); });

}  // namespace
