// The rules that end the saver, met through a real saver window: which input and system events
// post a close, the close itself, the verification request, the autoplay answer and the movement
// rule.
#include <gtest/gtest.h>

#include <string>

#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/host/FakeWindowSystem.h"
#include "tests/support/SaverFixture.h"

namespace {

// The state a window is put in before a test sends its message. Whether the saver is on the 9x
// family is no part of it: the tests that care set SaverState.isWin9x separately, after the window
// is made.
enum State { kRunning, kPreview, kClosing, kVerifying };

// Makes a real window in a chosen state with the fake window system in place. The parameterized
// suites below build on it, so each case starts from a new window and an empty count of closes.
class DismissalTest : public SaverWindowTest {
protected:
  void SetUp() override {
    SaverWindowTest::SetUp();
    // A fatal failure here keeps the test body from running. Without the fakes the cursor position
    // and the default result would be the system's own, and the expectations below would mean
    // nothing.
    ASSERT_TRUE(fakeSystem_.Installed());
  }
  // kClosing and kVerifying are ordinary full-screen windows whose flag is set by hand once they
  // exist, so creation itself runs in the plain state. A preview gets a parent of its own, 640 by
  // 480.
  HWND MakeWindowIn(State state) {
    HWND window = state == kPreview ? MakePreviewWindow(MakeParentWindow(640, 480)) : MakeSaverWindow();
    // A close posted while the window was being made is taken out here, so that a test's later
    // count holds just what its own messages caused.
    TakePosted(window, WM_CLOSE);
    if (state == kClosing) SaverState.isClosing = 1;
    if (state == kVerifying) SaverState.isVerifying = 1;
    return window;
  }
  FakeWindowSystem fakeSystem_;
};

// One message sent to a window in one state, and what must come of it: the value returned, the
// closes posted and the times the cursor is hidden.
struct RuleCase {
  const char* name;
  State state;
  UINT message;
  WPARAM wParam;
  // kDefaultResult here says two things: the caller gets that value, and the message reached the
  // default handling once. With another value the default handling must not have been called.
  LRESULT result;
  int closes;
  int hides;
};

// DismissalTest is already a gtest fixture, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InputRules : public DismissalTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(InputRules, PostCloseOnlyWhereTheRulesSay) {
  const RuleCase& c = GetParam();
  HWND window = MakeWindowIn(c.state);
  // The counts below are exact and belong to the one message sent next, so the watch begins after
  // the window is made and its creation messages are over.
  fakeSystem_.Watch(c.message);

  // The same lParam goes with every row, so rows can differ in outcome only through state, message
  // and wParam. For a mouse button message it reads as the point (5, 5).
  EXPECT_EQ(SendMessageA(window, c.message, c.wParam, 0x00050005), c.result);

  EXPECT_EQ(TakePosted(window, WM_CLOSE), c.closes);
  EXPECT_EQ(WindowSystem.cursorsHidden, c.hides);
  // In the SetCursor row the result is 1, so no default call is expected: the saver has hidden the
  // cursor and tells the system to stop there. In the PreviewSetCursor row the message goes on to
  // the default handling instead.
  EXPECT_EQ(WindowSystem.defaults, c.result == kDefaultResult ? 1 : 0);
  // The rules post a close rather than destroy the window, so it must still exist here; the close
  // has been taken off the queue and is never dispatched.
  EXPECT_TRUE(IsWindow(window));
}

const LRESULT D = kDefaultResult;

// Many rows come in pairs that differ in one value, such as ActivateAppLost (wParam 0, one close)
// and ActivateAppGained (wParam 1, none). Wheel rows carry the signed distance in the high word,
// so -120 is stored as 0xFF88. The row's name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, InputRules,
    ::testing::Values(
        //       name, state, message, wParam, result, closes, hides
        RuleCase{"ShowWindowShown", kRunning, WM_SHOWWINDOW, 1, D, 0, 1},
        RuleCase{"ShowWindowHidden", kRunning, WM_SHOWWINDOW, 0, D, 0, 0},
        RuleCase{"ActivateAppLost", kRunning, WM_ACTIVATEAPP, 0, D, 1, 0},
        RuleCase{"ActivateAppGained", kRunning, WM_ACTIVATEAPP, 1, D, 0, 0},
        RuleCase{"SetCursor", kRunning, WM_SETCURSOR, 0, 1, 0, 1},
        RuleCase{"PowerCriticalResume", kRunning, WM_POWER, PWR_CRITICALRESUME, D, 1, 0},
        RuleCase{"PowerSuspendRequest", kRunning, WM_POWER, PWR_SUSPENDREQUEST, D, 0, 0},
        RuleCase{"PowerSuspendResume", kRunning, WM_POWER, PWR_SUSPENDRESUME, D, 0, 0},
        RuleCase{"PowerOther", kRunning, WM_POWER, 0, D, 0, 0},
        // The battery's own reports leave the count running; every other broadcast ends it.
        RuleCase{"PowerBroadcastStatusChange", kRunning, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, D, 0, 0},
        RuleCase{"PowerBroadcastBatteryLow", kRunning, WM_POWERBROADCAST, PBT_APMBATTERYLOW, D, 0, 0},
        RuleCase{"PowerBroadcastQuerySuspend", kRunning, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, D, 1, 0},
        RuleCase{"PowerBroadcastSuspend", kRunning, WM_POWERBROADCAST, PBT_APMSUSPEND, D, 1, 0},
        RuleCase{"PowerBroadcastResumeCritical", kRunning, WM_POWERBROADCAST, PBT_APMRESUMECRITICAL, D, 1, 0},
        RuleCase{"PowerBroadcastResumeSuspend", kRunning, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, D, 1, 0},
        RuleCase{"PowerBroadcastResumeStandby", kRunning, WM_POWERBROADCAST, PBT_APMRESUMESTANDBY, D, 1, 0},
        RuleCase{"PowerBroadcastOemEvent", kRunning, WM_POWERBROADCAST, PBT_APMOEMEVENT, D, 1, 0},
        RuleCase{"PowerBroadcastResumeAutomatic", kRunning, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, D, 1, 0},
        RuleCase{"PowerBroadcastSettingChange", kRunning, WM_POWERBROADCAST, 0x8013, D, 1, 0},
        RuleCase{"KeyDown", kRunning, WM_KEYDOWN, 'K', D, 1, 0},
        RuleCase{"SysKeyDown", kRunning, WM_SYSKEYDOWN, VK_MENU, D, 1, 0},
        RuleCase{"LButtonDown", kRunning, WM_LBUTTONDOWN, 0, D, 1, 0},
        RuleCase{"RButtonDown", kRunning, WM_RBUTTONDOWN, 0, D, 1, 0},
        RuleCase{"MButtonDown", kRunning, WM_MBUTTONDOWN, 0, D, 1, 0},
        RuleCase{"XButtonDown", kRunning, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), D, 1, 0},
        RuleCase{"XButton2Down", kRunning, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), D, 1, 0},
        RuleCase{"MouseWheel", kRunning, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), D, 1, 0},
        RuleCase{"MouseHWheel", kRunning, WM_MOUSEHWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), D, 1, 0},
        RuleCase{"KeyUp", kRunning, WM_KEYUP, 'K', D, 0, 0},
        RuleCase{"Char", kRunning, WM_CHAR, 'k', D, 0, 0},
        RuleCase{"LButtonUp", kRunning, WM_LBUTTONUP, 0, D, 0, 0},
        RuleCase{"XButtonUp", kRunning, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), D, 0, 0},
        RuleCase{"LButtonDoubleClick", kRunning, WM_LBUTTONDBLCLK, 0, D, 0, 0},
        RuleCase{"EraseBackground", kRunning, WM_ERASEBKGND, 0, D, 0, 0},
        RuleCase{"AppRequestOutside9x", kRunning, WM_APP, 0, D, 0, 0},
        RuleCase{"Null", kRunning, WM_NULL, 0, D, 0, 0},
        // A preview never ends by input, and the cursor stays as the system has it.
        RuleCase{"PreviewKeyDown", kPreview, WM_KEYDOWN, 'K', D, 0, 0},
        RuleCase{"PreviewLButtonDown", kPreview, WM_LBUTTONDOWN, 0, D, 0, 0},
        RuleCase{"PreviewActivateAppLost", kPreview, WM_ACTIVATEAPP, 0, D, 0, 0},
        RuleCase{"PreviewPowerBroadcast", kPreview, WM_POWERBROADCAST, 0, D, 0, 0},
        RuleCase{"PreviewMouseWheel", kPreview, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), D, 0, 0},
        RuleCase{"PreviewXButtonDown", kPreview, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), D, 0, 0},
        RuleCase{"PreviewSetCursor", kPreview, WM_SETCURSOR, 0, D, 0, 0},
        RuleCase{"PreviewShowWindow", kPreview, WM_SHOWWINDOW, 1, D, 0, 0},
        // Once the close is granted, no rule applies.
        RuleCase{"ClosingActivateAppLost", kClosing, WM_ACTIVATEAPP, 0, D, 0, 0},
        RuleCase{"ClosingPowerCriticalResume", kClosing, WM_POWER, PWR_CRITICALRESUME, D, 0, 0},
        RuleCase{"ClosingSetCursor", kClosing, WM_SETCURSOR, 0, D, 0, 0},
        // While a password is being verified the input rules are suspended.
        RuleCase{"VerifyingKeyDown", kVerifying, WM_KEYDOWN, 'K', D, 0, 0},
        RuleCase{"VerifyingRButtonDown", kVerifying, WM_RBUTTONDOWN, 0, D, 0, 0},
        RuleCase{"VerifyingMouseWheel", kVerifying, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), D, 0, 0},
        RuleCase{"VerifyingMouseHWheel", kVerifying, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), D, 0, 0},
        RuleCase{"VerifyingXButtonDown", kVerifying, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), D, 0, 0},
        RuleCase{"VerifyingPowerBroadcast", kVerifying, WM_POWERBROADCAST, PBT_APMSUSPEND, D, 0, 0},
        RuleCase{"VerifyingActivateAppLost", kVerifying, WM_ACTIVATEAPP, 0, D, 0, 0},
        RuleCase{"VerifyingSetCursor", kVerifying, WM_SETCURSOR, 0, D, 0, 0},
        RuleCase{"VerifyingShowWindow", kVerifying, WM_SHOWWINDOW, 1, D, 0, 0}),
    [](const ::testing::TestParamInfo<RuleCase>& row) { return std::string(row.param.name); });

// The movement rule, with the cursor where the test puts it.
struct MoveCase {
  const char* name;
  // Offset of the cursor from the reference point (100, 100), in pixels; negative is left or up.
  LONG dx, dy;
  int closes;
};

class MovementRule : public DismissalTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MovementRule, ClosesBeyondFourPixelsOfDistanceFromTheReference) {
  // The cursor is placed before the window is made because the saver takes its reference point
  // then. Placed later, the offsets would be measured from somewhere else.
  WindowSystem.cursor = POINT{100, 100};
  HWND window = MakeWindowIn(kRunning);
  fakeSystem_.Watch(WM_MOUSEMOVE);
  WindowSystem.cursor = POINT{100 + GetParam().dx, 100 + GetParam().dy};

  // The message claims (100, 100), which is no movement, while the fake cursor has moved by the
  // row's offset. Rows that expect a close therefore pass only if the saver asks the system for
  // the position instead of reading lParam.
  EXPECT_EQ(SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100)), kDefaultResult);

  EXPECT_EQ(TakePosted(window, WM_CLOSE), GetParam().closes);
  // The reference moves to the cursor together with a close; after a smaller move it stays at
  // (100, 100).
  POINT expected = GetParam().closes ? WindowSystem.cursor : POINT{100, 100};
  EXPECT_EQ(SaverState.lastCursor.x, expected.x);
  EXPECT_EQ(SaverState.lastCursor.y, expected.y);
}

// The distance is |dx| + |dy|, and it must exceed 4. Diagonal2And2 gives 2 + 2 = 4 and stays;
// Right3Down2 gives 3 + 2 = 5 and closes, although neither axis passes 4 and the straight line is
// about 3.6.
INSTANTIATE_TEST_SUITE_P(
    Offsets, MovementRule,
    ::testing::Values(MoveCase{"Right4", 4, 0, 0}, MoveCase{"Diagonal2And2", 2, 2, 0},
                      MoveCase{"Up4", 0, -4, 0}, MoveCase{"None", 0, 0, 0},
                      MoveCase{"LeftUp2And2", -2, -2, 0}, MoveCase{"Right5", 5, 0, 1},
                      MoveCase{"Right3Down2", 3, 2, 1}, MoveCase{"Left3Up2", -3, -2, 1},
                      MoveCase{"Down5", 0, 5, 1}, MoveCase{"FarAway", -5000, 9000, 1}),
    [](const ::testing::TestParamInfo<MoveCase>& row) { return std::string(row.param.name); });

TEST_F(DismissalTest, SmallMovesAddUpFromTheReferencePoint) {
  WindowSystem.cursor = POINT{10, 10};
  HWND window = MakeWindowIn(kRunning);
  // Each step is one pixel, but measured from x = 10 the distances are 1, 2, 3, 4 and 5, so the
  // fifth closes. If the reference followed each move, the distance would stay 1 and a slow drift
  // would never end the saver.
  for (int step = 1; step <= 5; ++step) {
    WindowSystem.cursor.x = 10 + step;
    SendMessageA(window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(TakePosted(window, WM_CLOSE), step == 5 ? 1 : 0) << "move " << step;
  }
  EXPECT_EQ(SaverState.lastCursor.x, 15);
  // The reference moved with the close: four more pixels from there do not end the saver.
  WindowSystem.cursor = POINT{15, 14};
  // The reference is (15, 10), so this move is 4 away and the next one 3. The next is also 7 away
  // from (15, 14), so it would close if this small move had shifted the reference.
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  WindowSystem.cursor = POINT{18, 10};
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 0);
}

TEST_F(DismissalTest, DistanceIsTakenIn32BitArithmetic) {
  HWND window = MakeWindowIn(kRunning);
  // In 32 bits 0x80000000 - 0x7FFFFFFF is 1, so there is no close. Taken in 64 bits, the same two
  // values would lie 4294967295 apart and would close.
  SaverState.lastCursor = POINT{0x7FFFFFFF, 0};
  WindowSystem.cursor = POINT{static_cast<LONG>(0x80000000), 0};   // one step on, around the wrap
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 0);
  // The difference of 2^31 does not fit a signed 32-bit value and its negation gives the same
  // bits. It must still count as a large distance, not as a negative one below the limit.
  WindowSystem.cursor = POINT{0, 0};
  SaverState.lastCursor = POINT{static_cast<LONG>(0x80000000), 0};   // |d| = 2^31
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 1);
}

TEST_F(DismissalTest, AnUnreadableCursorCountsAsNoMovement) {
  WindowSystem.cursor = POINT{50, 50};
  HWND window = MakeWindowIn(kRunning);
  // Set after creation, so the saver already has (50, 50) as its reference. When the position
  // cannot be read there is nothing to measure, and the reference has to survive for the next
  // readable move.
  WindowSystem.cursorReadable = FALSE;
  SendMessageA(window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 0);
  EXPECT_EQ(SaverState.lastCursor.x, 50);
}

// The close message itself.
struct CloseCase {
  const char* name;
  State state;
  BOOL isWin9x;
  bool destroyed;
};

// Sends the close itself, where the suites above only look for one in the queue.
class CloseMessage : public DismissalTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseMessage, DestroysTheWindowUnlessTheVerificationRefuses) {
  const CloseCase& c = GetParam();
  WindowSystem.cursor = POINT{1, 2};
  HWND window = MakeWindowIn(c.state);
  SaverState.isWin9x = c.isWin9x;
  // Moved away from the reference taken at creation, (1, 2), so that a refused close can be seen
  // to take a new one.
  WindowSystem.cursor = POINT{300, 400};
  // Empties the queue first, so that a quit message found below comes from this close.
  DrainMessages();

  // The answer is 0 whether the close is granted or refused; the window and the quit message tell
  // the two apart.
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);

  EXPECT_EQ(!IsWindow(window), c.destroyed);
  MSG quit;
  // Destruction and the quit message go together: a window gone without it would leave the message
  // loop waiting. It is removed here so that it cannot end a loop in a later test on this thread.
  EXPECT_EQ(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, c.destroyed);
  if (!c.destroyed) {
    // Refused: later movement is measured from where the cursor is now.
    EXPECT_EQ(SaverState.lastCursor.x, 300);
    EXPECT_EQ(SaverState.lastCursor.y, 400);
  }
}

// One combination is refused: the 9x family, with a verification under way, in a window that is
// neither a preview nor already granted its close. Outside 9x the verifying flag does not hold a
// close back.
INSTANTIATE_TEST_SUITE_P(
    States, CloseMessage,
    ::testing::Values(CloseCase{"Outside9x", kRunning, 0, true},
                      CloseCase{"Outside9xWhileVerifying", kVerifying, 0, true},
                      CloseCase{"PreviewOutside9x", kPreview, 0, true},
                      CloseCase{"On9xWithoutPassword", kRunning, 1, true},
                      CloseCase{"On9xWhileVerifyingIsRefused", kVerifying, 1, false},
                      CloseCase{"On9xPreviewIsNeverVerified", kPreview, 1, true},
                      CloseCase{"On9xAlreadyGranted", kClosing, 1, true}),
    [](const ::testing::TestParamInfo<CloseCase>& row) { return std::string(row.param.name); });

TEST_F(DismissalTest, On9xTheCloseIsGrantedBeforeTheWindowGoes) {
  HWND window = MakeWindowIn(kRunning);
  SaverState.isWin9x = 1;
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  // The flag outlives the window, so it can be read here. While it is set, messages that arrive
  // during destruction, such as a lost activation, post no further close, as the Closing rows
  // above require.
  EXPECT_NE(SaverState.isClosing, 0);
}

// The verification request that VerifySaverPassword sends.
HWND verifiedWindow;
BOOL verifyAnswer;
// Stands in for the password provider. It is called through a plain function pointer, which
// carries no state, so the window it was given and the answer it returns are kept in the two
// globals above.
BOOL WINAPI FakeVerify(HWND window) {
  verifiedWindow = window;
  return verifyAnswer;
}

struct AppCase {
  const char* name;
  State state;
  BOOL isWin9x;
  bool provider;
  BOOL answer;
  LRESULT result;
};

class VerificationRequest : public DismissalTest, public ::testing::WithParamInterface<AppCase> {};

TEST_P(VerificationRequest, IsAnsweredByTheProviderOnThe9xFamilyOnly) {
  const AppCase& c = GetParam();
  HWND window = MakeWindowIn(c.state);
  SaverState.isWin9x = c.isWin9x;
  SaverState.verifyPassword = c.provider ? FakeVerify : nullptr;
  // The globals outlast a test, so both are set anew before each request; a window left from an
  // earlier case would hide a provider that was not called.
  verifiedWindow = nullptr;
  verifyAnswer = c.answer;
  fakeSystem_.Watch(WM_APP);

  EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), c.result);
  // The provider must have been asked, and with the saver's window, exactly when there is one and
  // the message was not passed on. This needs kDefaultResult to differ from the real answers 0, 1
  // and 5.
  EXPECT_EQ(verifiedWindow, c.provider && c.result != kDefaultResult ? window : nullptr);
  // Answering the request does not itself end the saver, even when the password is granted.
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 0);
}

// With no provider the answer is 1, so a missing password counts as granted. A provider's value
// comes back unchanged, 5 as 5, and a verification already under way does not block the request.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerificationRequest,
    //                        name, state, isWin9x, provider, answer, result
    ::testing::Values(AppCase{"NoProvider", kRunning, 1, false, 0, 1},
                      AppCase{"Refused", kRunning, 1, true, 0, 0},
                      AppCase{"GrantedWithAnyNonzero", kRunning, 1, true, 5, 5},
                      AppCase{"WhileVerifying", kVerifying, 1, true, 1, 1},
                      AppCase{"Outside9x", kRunning, 0, true, 1, kDefaultResult},
                      AppCase{"InPreview", kPreview, 1, true, 1, kDefaultResult},
                      AppCase{"WhenClosing", kClosing, 1, true, 1, kDefaultResult}),
    [](const ::testing::TestParamInfo<AppCase>& row) { return std::string(row.param.name); });

// The autoplay query: always a close, and a cancel exactly when a password is in force.
struct AutoplayCase {
  const char* name;
  State state;
  bool provider;
  LRESULT result;
};

class AutoplayQuery : public DismissalTest, public ::testing::WithParamInterface<AutoplayCase> {};

TEST_P(AutoplayQuery, PostsCloseAndCancelsOnlyUnderAPassword) {
  const AutoplayCase& c = GetParam();
  HWND window = MakeWindowIn(c.state);
  SaverState.isWin9x = 1;
  // The system gives the same number for this string to every program that registers it, so it is
  // known only at run time and cannot stand in a table of constants.
  SaverState.autoplayMessage = RegisterWindowMessageA("QueryCancelAutoPlay");
  // Here the provider only has to be present or absent: its presence is what makes a password
  // count as in force.
  SaverState.verifyPassword = c.provider ? FakeVerify : nullptr;
  fakeSystem_.Watch(SaverState.autoplayMessage);

  EXPECT_EQ(SendMessageA(window, SaverState.autoplayMessage, 0, 0), c.result);
  // Unlike the input rules, the query posts a close in a preview, while closing and while
  // verifying too.
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 1);
  EXPECT_EQ(WindowSystem.defaults, 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, AutoplayQuery,
    ::testing::Values(AutoplayCase{"Password", kRunning, true, 1}, AutoplayCase{"NoPassword", kRunning, false, 0},
                      AutoplayCase{"PreviewPassword", kPreview, true, 1},
                      AutoplayCase{"ClosingNoPassword", kClosing, false, 0},
                      AutoplayCase{"VerifyingPassword", kVerifying, true, 1}),
    [](const ::testing::TestParamInfo<AutoplayCase>& row) { return std::string(row.param.name); });

// Registering a message returns 0 on failure, and WM_NULL is also 0. A bare comparison would then
// take any WM_NULL for the autoplay query and close the saver.
TEST_F(DismissalTest, WithoutAnAutoplayNumberMessageZeroIsNotTheQuery) {
  HWND window = MakeWindowIn(kRunning);
  SaverState.autoplayMessage = 0;
  fakeSystem_.Watch(WM_NULL);
  EXPECT_EQ(SendMessageA(window, WM_NULL, 0, 0), kDefaultResult);
  EXPECT_EQ(TakePosted(window, WM_CLOSE), 0);
}

}  // namespace
