// The saver window: what SaverWindowProc does itself with each message and what it passes on,
// the input context, and RunSaverWindow's window, single instance and message loop.
#include <gtest/gtest.h>

#include <string.h>

#include <ostream>
#include <string>
#include <vector>

#include "countdown/Countdown.h"
#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/host/FakeWindowSystem.h"
#include "tests/support/SaverFixture.h"

namespace {

// Fixture for tests that also need the faked system calls. fakeSystem_ is a member, so it is built
// before SetUp runs and is in place before a test makes its first window. If it did not install,
// the fatal ASSERT in SetUp keeps the test body from running.
class RoutingTest : public SaverWindowTest {
protected:
  void SetUp() override {
    SaverWindowTest::SetUp();
    ASSERT_TRUE(fakeSystem_.Installed());
  }
  FakeWindowSystem fakeSystem_;
};

// One message sent to a fresh window, with what must come of it. The five counts are compared
// exactly, so a zero is an expectation too: in the KeyDown row the key posts one WM_CLOSE, still
// reaches the default handling once, and touches neither cursor, count nor drawing.
struct RouteCase {
  const char* name;
  bool preview;
  BOOL closing;
  UINT message;
  WPARAM wParam;
  LRESULT result;
  int defaults;   // the system's default handling reached
  int closes;     // WM_CLOSE posted: the input reached the rules that end the saver
  int hides;      // SetCursor(NULL)
  int ticks;      // the count lowered
  int lines;      // the count line drawn
};

class SaverWindowProcRows : public RoutingTest, public ::testing::WithParamInterface<RouteCase> {};

// Sends one message straight to the window procedure and compares each effect with the row.
// SendMessageA to a window of the same thread returns only when the procedure is done, so the
// results can be read right after it.
TEST_P(SaverWindowProcRows, TakesItsRow) {
  const RouteCase& c = GetParam();
  HWND window = c.preview ? MakePreviewWindow(MakeParentWindow(640, 480)) : MakeSaverWindow();
  ASSERT_TRUE(window);
  // Takes away any WM_CLOSE left from making the window, so that the count taken after the send
  // belongs to the tested message alone.
  TakePosted(window, WM_CLOSE);
  // Set only after the window exists, so creation runs the same way in each row and only the
  // message meets the closing state. The rows use 1, 2 and 7, because any nonzero value has to
  // count as closing.
  SaverState.isClosing = c.closing;
  LONG before = CountdownState.secondsLeft;
  // Counting starts here and not earlier: making a full-screen window hides the cursor itself,
  // which would spoil the hides column.
  fakeSystem_.Watch(c.message);

  EXPECT_EQ(SendMessageA(window, c.message, c.wParam, 0), c.result);

  EXPECT_EQ(WindowSystem.defaults, c.defaults);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), c.closes);
  EXPECT_EQ(WindowSystem.cursorsHidden, c.hides);
  // The count runs downwards, so the old value minus the new one gives the ticks: 1 for a counted
  // timer message, 0 for the rest.
  EXPECT_EQ(before - CountdownState.secondsLeft, c.ticks);
  EXPECT_EQ(WindowSystem.lines, c.lines);
  if (c.message == WM_TIMER) {
    // The rest of the time slice is given up before the tick, and only when the tick is counted.
    EXPECT_EQ(WindowSystem.sleeps, c.ticks);
    if (c.ticks) {
      EXPECT_EQ(WindowSystem.sleptFor, 0u);
      // Proves the order of the two steps: with 120 seconds left, the sleep must still see 120.
      // Lowering the count first would show 119 here.
      EXPECT_EQ(WindowSystem.secondsAtSleep, before);
    }
  } else {
    EXPECT_EQ(WindowSystem.sleeps, 0);
  }
}

// Stands for a result handed back from the default handling. In the table each D goes with
// defaults 1, and each result of 0 goes with defaults 0; a new row should keep the two columns in
// step.
const LRESULT D = kDefaultResult;
const bool kFull = false, kPreview = true;

// The rows pair full screen with preview and open with closing, so a rule shows by its contrast.
// Placement commands match with their low four bits ignored: SC_MOVE | HTCAPTION is 0xF012 and is
// refused like 0xF010. The screen saver command is compared whole, so SC_SCREENSAVE | 2, 0xF142,
// goes to the default handling. Row names become test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, SaverWindowProcRows,
    ::testing::Values(
        //        name, preview, closing, message, wParam, result, defaults, closes, hides, ticks, lines
        RouteCase{"SetTextFull", kFull, 0, WM_SETTEXT, 0, 0, 0, 0, 0, 0, 0},
        RouteCase{"SetTextPreview", kPreview, 0, WM_SETTEXT, 0, 0, 0, 0, 0, 0, 0},
        RouteCase{"PaintFull", kFull, 0, WM_PAINT, 0, 0, 0, 0, 1, 0, 1},
        RouteCase{"PaintPreview", kPreview, 0, WM_PAINT, 0, 0, 0, 0, 0, 0, 1},
        RouteCase{"PaintClosing", kFull, 1, WM_PAINT, 0, D, 1, 0, 0, 0, 0},
        RouteCase{"PaintClosingAnyNonzero", kFull, 7, WM_PAINT, 0, D, 1, 0, 0, 0, 0},
        RouteCase{"HelpFull", kFull, 0, WM_HELP, 0, D, 1, 0, 0, 0, 0},
        RouteCase{"ContextMenuFull", kFull, 0, WM_CONTEXTMENU, 0, D, 1, 0, 0, 0, 0},
        RouteCase{"KeyDown", kFull, 0, WM_KEYDOWN, 'A', D, 1, 1, 0, 0, 0},
        RouteCase{"SysKeyDown", kFull, 0, WM_SYSKEYDOWN, VK_MENU, D, 1, 1, 0, 0, 0},
        RouteCase{"LButtonDown", kFull, 0, WM_LBUTTONDOWN, 0, D, 1, 1, 0, 0, 0},
        RouteCase{"RButtonDown", kFull, 0, WM_RBUTTONDOWN, 0, D, 1, 1, 0, 0, 0},
        RouteCase{"MButtonDown", kFull, 0, WM_MBUTTONDOWN, 0, D, 1, 1, 0, 0, 0},
        RouteCase{"XButtonDown", kFull, 0, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), D, 1, 1, 0, 0, 0},
        RouteCase{"MouseWheel", kFull, 0, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), D, 1, 1, 0, 0, 0},
        RouteCase{"MouseHWheel", kFull, 0, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), D, 1, 1, 0, 0, 0},
        RouteCase{"KeyDownClosing", kFull, 1, WM_KEYDOWN, 'A', D, 1, 0, 0, 0, 0},
        RouteCase{"SysKeyDownClosing", kFull, 1, WM_SYSKEYDOWN, VK_MENU, D, 1, 0, 0, 0, 0},
        RouteCase{"MouseMoveClosing", kFull, 1, WM_MOUSEMOVE, 0, D, 1, 0, 0, 0, 0},
        RouteCase{"LButtonDownClosing", kFull, 1, WM_LBUTTONDOWN, 0, D, 1, 0, 0, 0, 0},
        RouteCase{"RButtonDownClosing", kFull, 1, WM_RBUTTONDOWN, 0, D, 1, 0, 0, 0, 0},
        RouteCase{"MButtonDownClosing", kFull, 2, WM_MBUTTONDOWN, 0, D, 1, 0, 0, 0, 0},
        RouteCase{"XButtonDownClosing", kFull, 1, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), D, 1, 0, 0, 0, 0},
        RouteCase{"MouseWheelClosing", kFull, 1, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), D, 1, 0, 0, 0, 0},
        RouteCase{"MouseHWheelClosing", kFull, 1, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), D, 1, 0, 0, 0, 0},
        RouteCase{"ScreenSaveFull", kFull, 0, WM_SYSCOMMAND, SC_SCREENSAVE, 0, 0, 0, 0, 0, 0},
        RouteCase{"NextWindowFull", kFull, 0, WM_SYSCOMMAND, SC_NEXTWINDOW, 0, 0, 0, 0, 0, 0},
        RouteCase{"PrevWindowFull", kFull, 0, WM_SYSCOMMAND, SC_PREVWINDOW, 0, 0, 0, 0, 0, 0},
        RouteCase{"ScreenSaveFullClosing", kFull, 1, WM_SYSCOMMAND, SC_SCREENSAVE, 0, 0, 0, 0, 0, 0},
        RouteCase{"ScreenSaveLowBitsSet", kFull, 0, WM_SYSCOMMAND, SC_SCREENSAVE | 2, D, 1, 0, 0, 0, 0},
        RouteCase{"CloseCommandFull", kFull, 0, WM_SYSCOMMAND, SC_CLOSE, D, 1, 0, 0, 0, 0},
        RouteCase{"ScreenSavePreview", kPreview, 0, WM_SYSCOMMAND, SC_SCREENSAVE, D, 1, 0, 0, 0, 0},
        RouteCase{"NextWindowPreview", kPreview, 0, WM_SYSCOMMAND, SC_NEXTWINDOW, D, 1, 0, 0, 0, 0},
        // Placement commands are refused in full screen in their mouse and keyboard forms too.
        RouteCase{"MinimizeFull", kFull, 0, WM_SYSCOMMAND, SC_MINIMIZE, 0, 0, 0, 0, 0, 0},
        RouteCase{"MaximizeFull", kFull, 0, WM_SYSCOMMAND, SC_MAXIMIZE, 0, 0, 0, 0, 0, 0},
        RouteCase{"MaximizeByCaption", kFull, 0, WM_SYSCOMMAND, SC_MAXIMIZE | HTCAPTION, 0, 0, 0, 0, 0, 0},
        RouteCase{"MoveFull", kFull, 0, WM_SYSCOMMAND, SC_MOVE, 0, 0, 0, 0, 0, 0},
        RouteCase{"MoveByCaption", kFull, 0, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0, 0, 0, 0, 0, 0},
        RouteCase{"SizeFull", kFull, 0, WM_SYSCOMMAND, SC_SIZE, 0, 0, 0, 0, 0, 0},
        RouteCase{"SizeByCorner", kFull, 0, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, 0, 0, 0, 0, 0, 0},
        RouteCase{"MoveFullClosing", kFull, 1, WM_SYSCOMMAND, SC_MOVE, 0, 0, 0, 0, 0, 0},
        RouteCase{"RestoreFull", kFull, 0, WM_SYSCOMMAND, SC_RESTORE, D, 1, 0, 0, 0, 0},
        RouteCase{"MinimizePreview", kPreview, 0, WM_SYSCOMMAND, SC_MINIMIZE, D, 1, 0, 0, 0, 0},
        RouteCase{"MaximizePreview", kPreview, 0, WM_SYSCOMMAND, SC_MAXIMIZE, D, 1, 0, 0, 0, 0},
        RouteCase{"MovePreview", kPreview, 0, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, D, 1, 0, 0, 0, 0},
        RouteCase{"SizePreview", kPreview, 0, WM_SYSCOMMAND, SC_SIZE, D, 1, 0, 0, 0, 0},
        RouteCase{"TimerFull", kFull, 0, WM_TIMER, 1, 0, 0, 0, 0, 1, 0},
        RouteCase{"TimerOtherId", kFull, 0, WM_TIMER, 99, 0, 0, 0, 0, 1, 0},
        RouteCase{"TimerPreview", kPreview, 0, WM_TIMER, 1, 0, 0, 0, 0, 1, 0},
        RouteCase{"TimerClosing", kFull, 1, WM_TIMER, 1, 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<RouteCase>& row) { return std::string(row.param.name); });

// The table shows that WM_SETTEXT is answered with 0 and not passed on; this checks the visible
// effect, that the title read back is still the one given at creation. A running saver is
// recognised by that title, so it has to stay.
TEST_F(RoutingTest, SetTextKeepsTheTitle) {
  HWND window = MakeSaverWindow();
  EXPECT_EQ(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Changed")), 0);
  char title[32] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, kSaverTitle);
}

// The lParam has to reach the parent unchanged. For WM_CONTEXTMENU it normally holds a screen
// position, and -1 is the value used when the menu is asked for from the keyboard.
struct HelpCase {
  UINT message;
  LPARAM lParam;
};

// What PostMessageA was asked to post (Wine refuses to post WM_HELP, whose lParam is a pointer,
// so the queue would not show it).
struct Posted {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Needed by EXPECT_EQ on whole vectors, which checks the number of posts and all four arguments
  // in one step.
  bool operator==(const Posted& o) const {
    return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};
std::vector<Posted> posts;
// Points to the hook that is a local of the running test. It must be set right after the hook is
// installed, because RecordPostMessageA calls the real function through it.
ImportHook* helpPostHook;
// Notes the arguments first and then posts for real, so a call is recorded even when the system
// refuses it.
BOOL WINAPI RecordPostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  posts.push_back(Posted{window, message, wParam, lParam});
  return helpPostHook->Original<decltype(&PostMessageA)>()(window, message, wParam, lParam);
}

class PreviewHelp : public RoutingTest, public ::testing::WithParamInterface<HelpCase> {};

// A preview does not handle help itself: it posts the same message to its parent, with the
// parent's handle in place of the wParam it was given. The 0x1234 sent here must therefore not
// show up in the record.
TEST_P(PreviewHelp, GoesToTheParentWithItsOwnHandle) {
  HWND parent = MakeParentWindow(200, 150);
  HWND window = MakePreviewWindow(parent);
  // The queue is emptied and the hook set only after both windows exist, so posts made during
  // creation are not in the record.
  DrainMessages();
  HOOK(post, "USER32.dll", PostMessageA, RecordPostMessageA);
  helpPostHook = &post;
  posts.clear();
  fakeSystem_.Watch(GetParam().message);

  // The answer is 1, and the default handling is not reached, so it cannot send the help request
  // on a second time.
  EXPECT_EQ(SendMessageA(window, GetParam().message, 0x1234, GetParam().lParam), 1);

  EXPECT_EQ(posts, (std::vector<Posted>{{parent, GetParam().message, reinterpret_cast<WPARAM>(parent),
                                         GetParam().lParam}}));
  EXPECT_EQ(WindowSystem.defaults, 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, PreviewHelp,
                         ::testing::Values(HelpCase{WM_HELP, 0x0BADF00D}, HelpCase{WM_CONTEXTMENU, -1}));

// The answer FakeGetParent gives for whatever window it is asked about. Set it before the message
// is sent.
HWND fakeParent;
HWND WINAPI FakeGetParent(HWND) { return fakeParent; }

// Covers both ways a parent can be missing: GetParent gives null, or it gives a handle whose
// window is destroyed. In either case the two messages are still answered with 1, but nothing is
// posted.
TEST_F(RoutingTest, PreviewHelpWithTheParentGoneIsStillAnswered) {
  HWND window = MakePreviewWindow(MakeParentWindow(200, 150));
  // Making a window and destroying it at once yields a handle that is not null and yet names no
  // window.
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  DrainMessages();
  HOOK(post, "USER32.dll", PostMessageA, RecordPostMessageA);
  helpPostHook = &post;
  // Hooked after the preview is made, so creation still works with the real parent.
  HOOK(getParent, "USER32.dll", GetParent, FakeGetParent);
  for (HWND parent : {static_cast<HWND>(nullptr), gone}) {
    fakeParent = parent;
    posts.clear();
    EXPECT_EQ(SendMessageA(window, WM_HELP, 0, 0), 1);
    EXPECT_EQ(SendMessageA(window, WM_CONTEXTMENU, 0, 0), 1);
    EXPECT_TRUE(posts.empty());
  }
}

// The cursor position is set before the window is made, because it is recorded during creation.
// The second half uses another position, with a negative x as on a monitor left of the main one,
// so a value left over from the first window cannot pass.
TEST_F(RoutingTest, CreationRecordsTheCursorAndHidesItInFullScreenOnly) {
  WindowSystem.cursor = POINT{321, 654};
  MakeSaverWindow();
  EXPECT_EQ(SaverState.lastCursor.x, 321);
  EXPECT_EQ(SaverState.lastCursor.y, 654);
  EXPECT_GE(WindowSystem.cursorsHidden, 1);
  DestroyWindow(saver_);

  // Starts the counts afresh. Without it the hide made by the full-screen window would still be
  // counted for the preview.
  fakeSystem_.Watch(WM_NULL);
  WindowSystem.cursor = POINT{-5, 7};
  MakePreviewWindow(MakeParentWindow(200, 150));
  EXPECT_EQ(SaverState.lastCursor.x, -5);
  EXPECT_EQ(SaverState.lastCursor.y, 7);
  EXPECT_EQ(WindowSystem.cursorsHidden, 0);
}

// Destruction: the host posts the quit message before the countdown kills its timer.
std::vector<std::string> destroyEvents;
// Starts no real timer, so no tick arrives by itself. The id it returns, 0x4321, is 17185 in
// decimal, which is how it appears in destroyEvents.
UINT_PTR WINAPI FakeSetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return 0x4321; }
// There is no real timer behind the id, so the call is only logged and reported as successful.
BOOL WINAPI FakeKillTimer(HWND, UINT_PTR id) {
  destroyEvents.push_back("kill " + std::to_string(id));
  return TRUE;
}
ImportHook* quitHook;
// Logs the call and then makes it, since the tests also look for the real WM_QUIT in the queue.
void WINAPI FakePostQuitMessage(int code) {
  destroyEvents.push_back("quit " + std::to_string(code));
  quitHook->Original<decltype(&PostQuitMessage)>()(code);
}

// Destroys a full-screen window and compares the whole sequence of calls: a quit, the end of the
// timer, and a quit again. The log holds the two kinds of call in one list, which is what makes
// their order visible.
TEST_F(RoutingTest, DestroyPostsQuitBeforeTheCountdownSeesIt) {
  // These hooks must be in place before the window is made, because the timer id received at
  // creation is the one that has to come back in the kill.
  HOOK(setTimer, "USER32.dll", SetTimer, FakeSetTimer);
  HOOK(killTimer, "USER32.dll", KillTimer, FakeKillTimer);
  HOOK(quit, "USER32.dll", PostQuitMessage, FakePostQuitMessage);
  quitHook = &quit;
  HWND window = MakeSaverWindow();
  DrainMessages();
  // Drops what was logged during creation, so the list holds only what DestroyWindow causes.
  destroyEvents.clear();
  DestroyWindow(window);
  EXPECT_EQ(destroyEvents, (std::vector<std::string>{"quit 0", "kill 17185", "quit 0"}));
  MSG quitMessage;
  // Besides checking the message, this removes it. A WM_QUIT left in the thread would end the
  // message loop of a later test at once.
  ASSERT_TRUE(PeekMessageA(&quitMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quitMessage.wParam, 0u);
}

// A preview whose host process is ended is destroyed without WM_DESTROY: the loop must end all the
// same, with one quit message whichever way the window goes.
TEST_F(RoutingTest, DestructionWithoutWmDestroyPostsTheQuitOnce) {
  HOOK(quit, "USER32.dll", PostQuitMessage, FakePostQuitMessage);
  quitHook = &quit;
  HWND window = MakePreviewWindow(MakeParentWindow(200, 150));
  DrainMessages();
  destroyEvents.clear();
  // WM_NCDESTROY is sent by hand to a window that still exists, which imitates a destruction
  // without WM_DESTROY. The second send checks that the quit is remembered: both are answered with
  // 0, but only the first posts.
  EXPECT_EQ(SendMessageA(window, WM_NCDESTROY, 0, 0), 0);
  EXPECT_EQ(SendMessageA(window, WM_NCDESTROY, 0, 0), 0);
  EXPECT_EQ(destroyEvents, std::vector<std::string>{"quit 0"});
  MSG quitMessage;
  ASSERT_TRUE(PeekMessageA(&quitMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quitMessage.wParam, 0u);
}

// A host that goes may leave its preview without a parent: the next tick ends the loop instead
// of counting. A full-screen window, which never has a parent, counts on.
enum class ParentSeen { Alive, Gone, None, Desktop };

// The test sends two timer messages per case, so ticks is 2 where counting goes on and 0 where the
// loop is ended. quits stays at 1 although both messages find the parent missing.
struct OrphanCase {
  const char* name;
  bool preview;
  ParentSeen parent;  // what GetParent gives for the saver window
  int quits;
  int ticks;
};

// GoogleTest finds this overload by argument type and prints the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const OrphanCase& c, std::ostream* os) { *os << c.name; }

class OrphanTick : public RoutingTest, public ::testing::WithParamInterface<OrphanCase> {};

// The real parent stays alive in all cases; only the answer of GetParent changes. That keeps the
// window itself intact, so the procedure's decision is tested apart from the system's own
// clean-up.
TEST_P(OrphanTick, EndsAPreviewWhoseParentIsGone) {
  const OrphanCase& c = GetParam();
  HWND parent = MakeParentWindow(400, 300);
  HWND window = c.preview ? MakePreviewWindow(parent) : MakeSaverWindow();
  ASSERT_TRUE(window);
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  // Turns the case into the handle GetParent will report; None falls through to the final null.
  fakeParent = c.parent == ParentSeen::Alive     ? parent
               : c.parent == ParentSeen::Gone    ? gone
               : c.parent == ParentSeen::Desktop ? GetDesktopWindow()
                                                 : nullptr;
  // Installed after the windows are made, so that creation is not affected by the false parent.
  HOOK(getParent, "USER32.dll", GetParent, FakeGetParent);
  HOOK(quit, "USER32.dll", PostQuitMessage, FakePostQuitMessage);
  quitHook = &quit;
  DrainMessages();
  destroyEvents.clear();
  LONG before = CountdownState.secondsLeft;
  fakeSystem_.Watch(WM_TIMER);

  EXPECT_EQ(SendMessageA(window, WM_TIMER, 1, 0), 0);
  // The repeat shows two things: an orphaned preview does not post a second quit, and a living one
  // goes on counting.
  EXPECT_EQ(SendMessageA(window, WM_TIMER, 1, 0), 0);

  // KillTimer is not hooked in this test, so destroyEvents can hold nothing but quit calls and its
  // size is their number.
  EXPECT_EQ(destroyEvents.size(), static_cast<size_t>(c.quits)) << "one quit message, or none";
  EXPECT_EQ(before - CountdownState.secondsLeft, c.ticks);
  // A message that ends the loop must not give up its time slice either, so sleeps follow the
  // ticks and not the number of messages sent.
  EXPECT_EQ(WindowSystem.sleeps, c.ticks);
  MSG quitMessage;
  // Looks at the real queue as well as the log, and takes the WM_QUIT out so that it does not
  // reach the next test.
  EXPECT_EQ(PeekMessageA(&quitMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), c.quits ? TRUE : FALSE);
}

// The desktop case needs its own rule, because GetDesktopWindow gives a living window and a check
// for a dead or null parent would let it pass. The last row has a null parent too, yet it counts,
// because the window is not a preview.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrphanTick,
    ::testing::Values(OrphanCase{"PreviewParentGone", kPreview, ParentSeen::Gone, 1, 0},
                      OrphanCase{"PreviewWithoutParent", kPreview, ParentSeen::None, 1, 0},
                      OrphanCase{"PreviewParentAlive", kPreview, ParentSeen::Alive, 0, 2},
                      // Started inside the desktop window: no host will ever end it.
                      OrphanCase{"PreviewInTheDesktop", kPreview, ParentSeen::Desktop, 1, 0},
                      OrphanCase{"FullScreen", kFull, ParentSeen::None, 0, 2}),
    [](const ::testing::TestParamInfo<OrphanCase>& row) { return std::string(row.param.name); });

// The input context: IMM32 is only used when the process has it loaded and it has the function.
const HMODULE kFakeImm = reinterpret_cast<HMODULE>(0x6D000);
// The first three fields tell the fakes how to answer, and calls logs each association with its
// window and context. The test replaces the whole record at its start, so no case sees the log of
// another.
struct ImeRecord {
  bool loaded;
  bool hasFunction;
  HIMC previous;
  std::vector<std::pair<HWND, HIMC>> calls;
};
ImeRecord Ime;
ImportHook* moduleHook;
ImportHook* procHook;

// A null name is a valid request for the program's own module, so it is tested before the
// comparison. Names other than IMM32 go to the real function, because the rest of the process
// still needs its modules.
HMODULE WINAPI FakeGetModuleHandleA(LPCSTR name) {
  if (name && _stricmp(name, "IMM32.DLL") == 0) return Ime.loaded ? kFakeImm : nullptr;
  return moduleHook->Original<decltype(&GetModuleHandleA)>()(name);
}

// Like the real function it returns the context the window had before, here a fixed value, so the
// test can follow it into savedInputContext and back.
HIMC WINAPI FakeImmAssociateContext(HWND window, HIMC context) {
  Ime.calls.emplace_back(window, context);
  return Ime.previous;
}

// The fake module handle names no loaded module, so requests for it must be answered here and
// never reach the real GetProcAddress. Any other module is passed through.
FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
  if (module == kFakeImm)
    return Ime.hasFunction && strcmp(name, "ImmAssociateContext") == 0
               ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakeImmAssociateContext))
               : nullptr;
  return procHook->Original<decltype(&GetProcAddress)>()(module, name);
}

// detaches and restores are the numbers of ImmAssociateContext calls expected at creation and at
// destruction.
struct ImeCase {
  const char* name;
  bool loaded;
  bool hasFunction;
  UINT_PTR previous;
  int detaches;
  int restores;
};

class InputContext : public SaverWindowTest, public ::testing::WithParamInterface<ImeCase> {};

// At creation the window is given a null context and the old one is kept in SaverState; at
// destruction the old one is given back. With a previous context of 0x1C the calls are (window,
// null) and then (window, 0x1C).
TEST_P(InputContext, IsDetachedAtCreationAndGivenBackAtDestruction) {
  const ImeCase& c = GetParam();
  Ime = ImeRecord{c.loaded, c.hasFunction, reinterpret_cast<HIMC>(c.previous), {}};
  // Each hook finds its slot through GetModuleHandleA, so the first one must work at once.
  ImportHook proc("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress));
  procHook = &proc;
  ImportHook module("KERNEL32.dll", "GetModuleHandleA", reinterpret_cast<void*>(&FakeGetModuleHandleA));
  // Must be set before the next GetModuleHandleA call, because the fake reaches the real function
  // through it for all other names.
  moduleHook = &module;
  ASSERT_TRUE(module.Installed() && proc.Installed());

  HWND window = MakeSaverWindow();
  // A fatal check, since the next step reads the first element, which does not exist when the size
  // is wrong.
  ASSERT_EQ(Ime.calls.size(), static_cast<size_t>(c.detaches));
  if (c.detaches) {
    EXPECT_EQ(Ime.calls[0], std::make_pair(window, static_cast<HIMC>(nullptr)));
  }
  EXPECT_EQ(SaverState.savedInputContext, c.detaches ? Ime.previous : nullptr);
  // Leaves only the calls made by DestroyWindow to be counted below.
  Ime.calls.clear();

  DestroyWindow(window);
  ASSERT_EQ(Ime.calls.size(), static_cast<size_t>(c.restores));
  if (c.restores) {
    EXPECT_EQ(Ime.calls[0], std::make_pair(window, Ime.previous));
  }
}

// NoContextBefore shows that a null previous context is not given back: one detach, no restore.
// ModuleNotLoaded says the function exists, so the missing module alone must be enough to stop the
// calls.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputContext,
    //                        name, loaded, hasFunction, previous, detaches, restores
    ::testing::Values(ImeCase{"DetachedAndRestored", true, true, 0x1C, 1, 1},
                      ImeCase{"NoContextBefore", true, true, 0, 1, 0},
                      ImeCase{"ModuleWithoutTheFunction", true, false, 0x1C, 0, 0},
                      ImeCase{"ModuleNotLoaded", false, true, 0x1C, 0, 0}),
    [](const ::testing::TestParamInfo<ImeCase>& row) { return std::string(row.param.name); });

// RunSaverWindow with its real class, window and message loop.
struct SeenWindow {
  HWND window = nullptr;
  std::string className, title;
  DWORD style = 0, exStyle = 0, classStyle = 0;
  // These start at 1 because 0 is an expected result for the icon and the cursor; a window that
  // was never looked at must not pass as one without them.
  ULONG_PTR brush = 1, icon = 1, cursor = 1;
  HWND parent = nullptr;
  RECT rect = {};
  // Starts at -1, which is neither of the two expected values, 0 and 1.
  BOOL isPreview = -1;
};
SeenWindow seen;
std::vector<HWND> foregrounds;
// The ids passed to LoadIconA, in order of the calls.
std::vector<UINT_PTR> iconIds;
int closesPosted;
ImportHook* createHook;
ImportHook* postHook;
ImportHook* iconHook;
HWND previewParent;

// Copies all that the tests compare while the window is alive. By the time RunSaverWindow returns,
// the window is destroyed and can no longer be asked.
void Look(HWND window) {
  seen.window = window;
  char text[64] = {};
  GetClassNameA(window, text, sizeof text);
  seen.className = text;
  GetWindowTextA(window, text, sizeof text);
  seen.title = text;
  seen.style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  seen.exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  seen.classStyle = static_cast<DWORD>(GetClassLongA(window, GCL_STYLE));
  seen.brush = GetClassLongA(window, GCL_HBRBACKGROUND);
  seen.icon = GetClassLongA(window, GCL_HICON);
  seen.cursor = GetClassLongA(window, GCL_HCURSOR);
  seen.parent = GetParent(window);
  GetWindowRect(window, &seen.rect);
  // Turns the screen rectangle of a child into its parent's coordinates by treating it as two
  // points. A preview of 400 by 300 in a parent at 10, 10 is read as 10, 10, 410, 310 and becomes
  // 0, 0, 400, 300.
  if (seen.parent) MapWindowPoints(nullptr, seen.parent, reinterpret_cast<POINT*>(&seen.rect), 2);
  seen.isPreview = SaverState.isPreview;
}

// The full-screen window is brought forward just before its loop: look at it, then press a key.
BOOL WINAPI LookThenPressKey(HWND window) {
  foregrounds.push_back(window);
  // Only the saver's own window gets the key. A saver that was already running is also brought
  // forward through this function, and then only its handle is noted.
  if (window == SaverState.saverWindow) {
    Look(window);
    // Posted and not sent: the loop has not started yet, so the key waits in the queue until the
    // loop takes it out.
    PostMessageA(window, WM_KEYDOWN, 'Q', 0);
  }
  return TRUE;
}

// The preview is looked at when it is made; then it takes a key and a click, which must not end
// it, and its parent goes away, which must.
HWND WINAPI CreateThenUse(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                          LPVOID param) {
  HWND window = createHook->Original<decltype(&CreateWindowExA)>()(
      exStyle, className, title, style, x, y, width, height, parent, menu, instance, param);
  // Windows without a parent, such as the full-screen saver and the test's own top-level windows,
  // pass through untouched.
  if (window && parent) {
    Look(window);
    PostMessageA(window, WM_KEYDOWN, 'Q', 0);
    PostMessageA(window, WM_LBUTTONDOWN, 0, 0);
    // Posted last, so the key and the click are handled while the parent is still there. Ending
    // the parent first would leave the ignored input untested.
    PostMessageA(parent, WM_APP + 1, 0, 0);
  }
  return window;
}

// Counts WM_CLOSE for any window and still posts it, because the full-screen loop needs the
// message to end.
BOOL WINAPI CountClosePosts(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) ++closesPosted;
  return postHook->Original<decltype(&PostMessageA)>()(window, message, wParam, lParam);
}

// The icon name is a number carried in the pointer, so it is stored as a number and never read as
// text.
HICON WINAPI RecordLoadIcon(HINSTANCE instance, LPCSTR name) {
  iconIds.push_back(reinterpret_cast<UINT_PTR>(name));
  return iconHook->Original<decltype(&LoadIconA)>()(instance, name);
}

// Destroying a window destroys its children too, so this one message takes the preview along and
// lets its loop end.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 1) {
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Runs the real RunSaverWindow with four system calls intercepted. The fakes supply the input that
// ends each loop, so a test needs no second thread to press a key or close a window.
class RunSaverWindowTest : public SaverWindowTest {
protected:
  void SetUp() override {
    SaverWindowTest::SetUp();
    UnregisterClassA(kSaverClass, SaverState.instance);   // RunSaverWindow registers it
    // The records are globals that outlive a test, so each test starts by clearing them.
    seen = SeenWindow{};
    foregrounds.clear();
    iconIds.clear();
    closesPosted = 0;
    // The fakes call the real functions through these pointers, so no test may make a window, post
    // a message or load an icon before they are set.
    createHook = &create_;
    postHook = &post_;
    iconHook = &icon_;
    ASSERT_TRUE(foreground_.Installed() && create_.Installed() && post_.Installed() && icon_.Installed());
  }

  // Makes a popup without a border, so its client area is exactly width by height, and the preview
  // can be compared with those numbers directly. It is placed at 10, 10 and not at the origin,
  // which makes screen and parent coordinates differ.
  HWND MakeClosingParent(int width, int height) {
    WNDCLASSA parentClass = {};
    parentClass.lpfnWndProc = ParentProc;
    parentClass.hInstance = SaverState.instance;
    parentClass.lpszClassName = "DormaluxClosingParent";
    RegisterClassA(&parentClass);
    previewParent = CreateWindowExA(0, "DormaluxClosingParent", "Display", WS_POPUP | WS_VISIBLE, 10, 10,
                                    width, height, nullptr, nullptr, SaverState.instance, nullptr);
    return previewParent;
  }

  void TearDown() override {
    SaverWindowTest::TearDown();
    // Comes after the base class has cleaned up, because a window class cannot be unregistered
    // while one of its windows exists.
    UnregisterClassA("DormaluxClosingParent", SaverState.instance);
  }

  ImportHook foreground_{"USER32.dll", "SetForegroundWindow", reinterpret_cast<void*>(&LookThenPressKey)};
  ImportHook create_{"USER32.dll", "CreateWindowExA", reinterpret_cast<void*>(&CreateThenUse)};
  ImportHook post_{"USER32.dll", "PostMessageA", reinterpret_cast<void*>(&CountClosePosts)};
  ImportHook icon_{"USER32.dll", "LoadIconA", reinterpret_cast<void*>(&RecordLoadIcon)};
};

// The call runs the whole life of the saver: the window is made, brought forward and looked at,
// takes the key posted there, closes, and the loop ends with 0. The checks therefore read seen and
// not the window.
TEST_F(RunSaverWindowTest, FullScreenCoversTheScreenOnTopUntilAKeyEndsIt) {
  {
    // The inner block limits the watchdog to the call that could wait forever in its loop.
    Watchdog watchdog("end of the full-screen saver's loop after a key press");
    EXPECT_EQ(RunSaverWindow(nullptr), 0);
  }

  ASSERT_TRUE(seen.window);
  EXPECT_FALSE(IsWindow(seen.window));
  EXPECT_EQ(foregrounds, std::vector<HWND>{seen.window});
  EXPECT_EQ(seen.className, kSaverClass);
  EXPECT_EQ(seen.title, kSaverTitle);
  // The style must match in full, whereas of the extended style only the topmost bit is tested, so
  // other bits may be set.
  EXPECT_EQ(seen.style, 0x96000000u);
  EXPECT_TRUE(seen.exStyle & WS_EX_TOPMOST);
  EXPECT_EQ(seen.classStyle, 0x2Bu);
  EXPECT_EQ(seen.brush, reinterpret_cast<ULONG_PTR>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(seen.icon, 0u) << "icon 100 does not exist";
  EXPECT_EQ(seen.cursor, 0u);
  EXPECT_EQ(iconIds, std::vector<UINT_PTR>{100});
  EXPECT_EQ(seen.parent, nullptr);
  EXPECT_EQ(seen.isPreview, 0);
  EXPECT_EQ(seen.rect.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
  EXPECT_EQ(seen.rect.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
  EXPECT_EQ(seen.rect.right - seen.rect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_EQ(seen.rect.bottom - seen.rect.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EXPECT_GE(closesPosted, 1);   // the key's; going away also loses the activation, which posts one more
  // The autoplay message is registered only on the 9x family, so here the field keeps its zero.
  EXPECT_EQ(SaverState.autoplayMessage, 0u);
}

TEST_F(RunSaverWindowTest, OnThe9xFamilyTheAutoplayQueryIsRegistered) {
  SaverState.isWin9x = 1;
  {
    Watchdog watchdog("end of the 9x saver's loop after a key press");
    EXPECT_EQ(RunSaverWindow(nullptr), 0);
  }
  // Registering the same text again returns the same number, which is how the test learns the
  // expected value. Zero means the registration failed, and two failures would compare equal,
  // hence the second check.
  EXPECT_EQ(SaverState.autoplayMessage, RegisterWindowMessageA("QueryCancelAutoPlay"));
  EXPECT_NE(SaverState.autoplayMessage, 0u);
}

// The parent's client size and the count expected when the run is over. The size decides it: 400
// by 300 gives 120, and both 152 by 112 and an empty parent give 0x1FFFFFFF.
struct PreviewCase {
  int width, height;
  LONG seconds;
};

class RunPreviewWindow : public RunSaverWindowTest, public ::testing::WithParamInterface<PreviewCase> {};

// The key, the click and the parent's end are all waiting when the loop starts. If either input
// closed the preview, closesPosted would show it; the loop has to run on until the parent takes
// the window with it.
TEST_P(RunPreviewWindow, FillsTheParentIgnoresInputAndEndsWithTheParent) {
  HWND parent = MakeClosingParent(GetParam().width, GetParam().height);
  ASSERT_TRUE(parent);

  {
    Watchdog watchdog("end of the preview's loop when its parent goes");
    EXPECT_EQ(RunSaverWindow(parent), 0);
  }

  ASSERT_TRUE(seen.window);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(seen.window));
  // A preview must not take the foreground from the window that hosts it.
  EXPECT_TRUE(foregrounds.empty());
  EXPECT_EQ(seen.className, kSaverClass);
  EXPECT_EQ(seen.title, kPreviewTitle);
  EXPECT_EQ(seen.style, 0x52000000u);
  EXPECT_EQ(seen.exStyle & WS_EX_TOPMOST, 0u);
  EXPECT_EQ(seen.parent, parent);
  EXPECT_EQ(seen.isPreview, 1);
  EXPECT_EQ(seen.rect.left, 0);
  EXPECT_EQ(seen.rect.top, 0);
  // The rectangle is relative to the parent and starts at 0, 0, so its right and bottom edges are
  // the width and height.
  EXPECT_EQ(seen.rect.right, GetParam().width);
  EXPECT_EQ(seen.rect.bottom, GetParam().height);
  EXPECT_EQ(closesPosted, 0) << "neither the key nor the click ends a preview";
  EXPECT_EQ(CountdownState.secondsLeft, GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Parents, RunPreviewWindow,
                         ::testing::Values(PreviewCase{400, 300, 120}, PreviewCase{152, 112, 0x1FFFFFFF},
                                           PreviewCase{0, 0, 0x1FFFFFFF}));

// Both counters are set to zero by the tests that use them, as neither SetUp nor TearDown does it.
int registrations;
int loops;
// Zero is how RegisterClassA reports failure.
ATOM WINAPI FailRegisterClassA(const WNDCLASSA*) {
  ++registrations;
  return 0;
}
HWND WINAPI FailCreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                                HINSTANCE, LPVOID) {
  return nullptr;
}
// FALSE is what GetMessageA gives for WM_QUIT, so a loop entered by mistake ends at its first call
// and is still counted.
BOOL WINAPI CountGetMessageA(MSG*, HWND, UINT, UINT) {
  ++loops;
  return FALSE;
}

// A second start finds the first by class and title, brings it forward and returns 0 without
// registering or making anything. The same window with the preview title must not be taken for a
// running saver.
TEST_F(RunSaverWindowTest, ARunningFullScreenSaverIsBroughtForwardInstead) {
  registrations = 0;
  HOOK(registerClass, "USER32.dll", RegisterClassA, FailRegisterClassA);
  WNDCLASSA other = {};
  other.lpfnWndProc = DefWindowProcA;
  other.hInstance = SaverState.instance;
  other.lpszClassName = kSaverClass;
  // RegisterClassA is already replaced by the failing fake, so the class of the running window is
  // registered through the hook's original.
  ASSERT_TRUE(registerClass.Original<decltype(&RegisterClassA)>()(&other));
  HWND running = CreateWindowExA(0, kSaverClass, kSaverTitle, WS_POPUP, 0, 0, 10, 10,
                                 nullptr, nullptr, SaverState.instance, nullptr);
  ASSERT_TRUE(running);

  EXPECT_EQ(RunSaverWindow(nullptr), 0);
  EXPECT_EQ(foregrounds, std::vector<HWND>{running});
  EXPECT_EQ(registrations, 0);
  EXPECT_EQ(iconIds, std::vector<UINT_PTR>{100}) << "the class record is filled first";

  // A preview window of the same class is no running saver: the start goes on (and here its
  // registration fails, so no window is made and the failure is reported).
  SetWindowTextA(running, kPreviewTitle);
  loops = 0;
  HOOK(getMessage, "USER32.dll", GetMessageA, CountGetMessageA);
  // Clears the handle so that no window from earlier can be taken for the one this start makes.
  SaverState.saverWindow = nullptr;
  EXPECT_EQ(RunSaverWindow(nullptr), -1);
  EXPECT_EQ(registrations, 1);
  EXPECT_EQ(loops, 0);
  // The test made this window itself. It has to go before the class can be unregistered for the
  // next test.
  DestroyWindow(running);
}

TEST_F(RunSaverWindowTest, NoWindowMeansNoLoopAndTheResultMinusOne) {
  // Made before CreateWindowExA is replaced, since the fake would refuse this window as well.
  HWND parent = MakeParentWindow(200, 100);
  loops = 0;
  HOOK(create, "USER32.dll", CreateWindowExA, FailCreateWindowExA);
  HOOK(getMessage, "USER32.dll", GetMessageA, CountGetMessageA);
  EXPECT_EQ(RunSaverWindow(nullptr), -1);
  EXPECT_EQ(loops, 0);
  EXPECT_TRUE(foregrounds.empty());

  // The first run registered the class and then failed to make its window, so the class is still
  // there. Removing it lets the second run get past registration and fail at the same step, this
  // time as a preview.
  UnregisterClassA(kSaverClass, SaverState.instance);
  EXPECT_EQ(RunSaverWindow(parent), -1);
  EXPECT_EQ(loops, 0);
}

// The full-screen window's place comes from the system's metrics: the virtual screen where the
// system has one, the screen where it knows one monitor (Windows 95, NT 4.0), and an empty window
// at the origin where it tells neither. Under Xvfb the real virtual screen is the one screen.
struct AreaCase {
  const char* name;
  Metrics metrics;
  RECT window;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class FullScreenArea : public RunSaverWindowTest, public ::testing::WithParamInterface<AreaCase> {};

// The metrics are filled in before the hook is set, so the first question already gets the answers
// of the case. The window is really made and its place is read back from the system.
TEST_P(FullScreenArea, IsTheVirtualScreenOrElseTheScreen) {
  fakeMetrics = GetParam().metrics;
  HOOK(metrics, "USER32.dll", GetSystemMetrics, FakeGetSystemMetrics);
  {
    Watchdog watchdog("end of the full-screen saver's loop after a key press");
    EXPECT_EQ(RunSaverWindow(nullptr), 0);
  }
  ASSERT_TRUE(seen.window);
  const RECT& want = GetParam().window;
  EXPECT_EQ(seen.rect.left, want.left);
  EXPECT_EQ(seen.rect.top, want.top);
  EXPECT_EQ(seen.rect.right, want.right);
  EXPECT_EQ(seen.rect.bottom, want.bottom);
}

// The expected values are edges, not sizes: -1280 + 2304 gives the right edge 1024, and -10 + 1034
// the bottom edge 1024. NoVirtualWidth shows that the virtual values are dropped together: with a
// width of 0 its x of -1280 is not used either, and the window is 0, 0, 800, 600.
INSTANTIATE_TEST_SUITE_P(
    Systems, FullScreenArea,
    ::testing::Values(
        //                        virtual x, y, width, height; screen width, height
        AreaCase{"SecondMonitorLeftAndAbove", {-1280, -10, 2304, 1034, 1024, 768}, {-1280, -10, 1024, 1024}},
        AreaCase{"SecondMonitorRight", {0, 0, 2304, 1024, 1024, 768}, {0, 0, 2304, 1024}},
        AreaCase{"OneMonitorOnly", {0, 0, 0, 0, 800, 600}, {0, 0, 800, 600}},
        AreaCase{"NoVirtualWidth", {-1280, 0, 0, 1024, 800, 600}, {0, 0, 800, 600}},
        AreaCase{"NothingTold", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<AreaCase>& row) { return std::string(row.param.name); });

// A preview that the system cannot measure is made empty, at its parent's corner.
struct CreateCall {
  int x, y, width, height;
};
std::vector<CreateCall> creations;
// Keeps the place and size asked for and then fails, so RunSaverWindow returns -1 without a loop
// and the request itself can be checked.
HWND WINAPI RecordCreateAndFail(DWORD, LPCSTR, LPCSTR, DWORD, int x, int y, int width, int height, HWND,
                                HMENU, HINSTANCE, LPVOID) {
  creations.push_back(CreateCall{x, y, width, height});
  return nullptr;
}
// Leaves the rectangle unwritten, as well as reporting failure, so the caller cannot get its zeros
// from here.
BOOL WINAPI FailGetClientRect(HWND, RECT*) { return FALSE; }

TEST_F(RunSaverWindowTest, APreviewAreaTheSystemDoesNotTellIsEmptyAtTheOrigin) {
  HWND parent = MakeParentWindow(200, 100);
  HOOK(create, "USER32.dll", CreateWindowExA, RecordCreateAndFail);
  HOOK(client, "USER32.dll", GetClientRect, FailGetClientRect);
  creations.clear();
  // Belongs directly before the call under test, since other calls in between would use the same
  // stack.
  FillStackBelow(0x7F);
  EXPECT_EQ(RunSaverWindow(parent), -1);

  // Fatal, because the lines below read the first element; it also shows that creation was tried
  // exactly once.
  ASSERT_EQ(creations.size(), 1u);
  EXPECT_EQ(creations[0].x, 0);
  EXPECT_EQ(creations[0].y, 0);
  EXPECT_EQ(creations[0].width, 0);
  EXPECT_EQ(creations[0].height, 0);
}

}  // namespace
