// VerifySaverPassword: who may close, the 200 ms hold after a verification, the dropped timer
// messages and the verification request sent to the saver window.
#include "host/PasswordProvider.h"
#include "tests/host/password/FakePasswordSystem.h"

namespace {

DWORD clockNow;
int tickReads;
DWORD WINAPI FakeGetTickCount() {
  ++tickReads;
  return clockNow;
}

std::vector<HCURSOR> cursorsSet;
HCURSOR WINAPI RecordingSetCursor(HCURSOR cursor) {
  cursorsSet.push_back(cursor);
  return nullptr;
}

// The foreground window as the fakes tell it, and every window brought to the foreground.
HWND foregroundNow;
std::vector<HWND> broughtForward;
DWORD stampWhenBroughtForward;  // lastVerifyTick then
HWND WINAPI FakeGetForegroundWindow() { return foregroundNow; }
BOOL WINAPI RecordingSetForegroundWindow(HWND window) {
  broughtForward.push_back(window);
  stampWhenBroughtForward = SaverState.lastVerifyTick;
  foregroundNow = window;
  return TRUE;
}

// The saver window's stand-in: answers the verification request as the test says, and lets the
// clock run on, and another window come forward, while its "dialog" is up.
struct Request {
  int count = 0;
  LRESULT answer = 0;
  DWORD clockAtEnd = 0;
  HWND foregroundAtEnd = nullptr;
  BOOL verifyingSeen = 0;
  WPARAM wParam = 1;
  LPARAM lParam = 1;
  int saverTimersLeft = -1;
  int otherTimersLeft = -1;
  bool destroysTheSaver = false;  // the window goes while the dialog is up
} request;
HWND otherWindow;

int TakeTimers(HWND window) {
  MSG msg;
  int n = 0;
  while (PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE)) ++n;
  return n;
}

LRESULT CALLBACK RequestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
  ++request.count;
  request.verifyingSeen = SaverState.isVerifying;
  request.wParam = wParam;
  request.lParam = lParam;
  if (otherWindow) {
    request.saverTimersLeft = TakeTimers(window);
    request.otherTimersLeft = TakeTimers(otherWindow);
  }
  clockNow = request.clockAtEnd;
  foregroundNow = request.foregroundAtEnd;
  if (request.destroysTheSaver) DestroyWindow(window);
  return request.answer;
}

HWND MakeWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RequestWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "VerifyRequestWindow";
  RegisterClassA(&wc);
  return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

class VerifyTest : public SaverStateTest {
protected:
  void SetUp() override {
    SaverStateTest::SetUp();
    request = Request();
    clockNow = 0;
    tickReads = 0;
    cursorsSet.clear();
    otherWindow = nullptr;
    window = MakeWindow();
    ASSERT_NE(window, nullptr);
    request.foregroundAtEnd = foregroundNow = window;
    broughtForward.clear();
    SaverState.verifyPassword = &FakeVerifyScreenSavePwd;
    Hook("KERNEL32.dll", "GetTickCount", reinterpret_cast<void*>(&FakeGetTickCount));
    Hook("USER32.dll", "SetCursor", reinterpret_cast<void*>(&RecordingSetCursor));
    Hook("USER32.dll", "GetForegroundWindow", reinterpret_cast<void*>(&FakeGetForegroundWindow));
    Hook("USER32.dll", "SetForegroundWindow", reinterpret_cast<void*>(&RecordingSetForegroundWindow));
  }
  void TearDown() override {
    if (otherWindow) DestroyWindow(otherWindow);
    otherWindow = nullptr;
    DestroyWindow(window);
    SaverStateTest::TearDown();
  }
  // One verification from START to END that the user answers with ANSWER.
  BOOL Verify(DWORD start, DWORD end, LRESULT answer) {
    clockNow = start;
    request.clockAtEnd = end;
    request.answer = answer;
    return VerifySaverPassword(window);
  }
  HWND window = nullptr;
};

TEST_F(VerifyTest, WithoutAFunctionTheCloseIsGrantedAtOnce) {
  SaverState.verifyPassword = nullptr;
  EXPECT_EQ(VerifySaverPassword(window), 1);
  EXPECT_EQ(SaverState.isClosing, 1);
  EXPECT_EQ(request.count, 0);
  EXPECT_EQ(tickReads, 0);
  EXPECT_EQ(VerifySaverPassword(window), 0) << "a granted close is not granted twice";
}

TEST_F(VerifyTest, NoSecondVerificationWhileOneIsUpOrTheCloseIsGranted) {
  for (BOOL* flag : {&SaverState.isVerifying, &SaverState.isClosing}) {
    SaverState.isVerifying = 0;
    SaverState.isClosing = 0;
    *flag = 2;  // any nonzero value counts as set
    EXPECT_EQ(Verify(1000, 2000, 1), 0);
    EXPECT_EQ(request.count, 0);
    EXPECT_EQ(tickReads, 0);
  }
}

TEST_F(VerifyTest, TheAnswerIsKeptUnchangedAndTheCursorHiddenAfterARefusal) {
  struct { LRESULT answer; bool cursorHidden; } cases[] = {{0, true}, {1, false}, {7, false}, {-1, false}};
  for (auto c : cases) {
    SCOPED_TRACE(c.answer);
    SaverState.isClosing = 0;
    SaverState.lastVerifyTick = 0xFFFFFFFF;
    cursorsSet.clear();
    int before = request.count;
    EXPECT_EQ(Verify(5000, 9000, c.answer), static_cast<BOOL>(c.answer));
    EXPECT_EQ(request.count, before + 1);
    EXPECT_EQ(request.verifyingSeen, 1);
    EXPECT_EQ(request.wParam, 0u);
    EXPECT_EQ(request.lParam, 0);
    EXPECT_EQ(SaverState.isVerifying, 0);
    EXPECT_EQ(SaverState.isClosing, static_cast<BOOL>(c.answer));
    EXPECT_EQ(SaverState.lastVerifyTick, 9000u) << "the hold runs from the end of the verification";
    if (c.cursorHidden)
      EXPECT_EQ(cursorsSet, std::vector<HCURSOR>{nullptr});
    else
      EXPECT_TRUE(cursorsSet.empty());
  }
}

// A window that came forward during the dialog: after a refusal the keyboard must come back to
// the saver, so that the next key asks again instead of typing into a hidden program.
TEST_F(VerifyTest, ARefusalTakesTheForegroundBackFromAWindowThatCameForward) {
  const HWND other = reinterpret_cast<HWND>(0x5A5A0);
  struct {
    const char* name;
    HWND foregroundAtEnd;
    LRESULT answer;
    std::vector<HWND> broughtForward;
  } cases[] = {
      {"refused, another window in front", other, 0, {window}},
      {"refused, no window in front", nullptr, 0, {window}},
      {"refused, the saver still in front", window, 0, {}},
      {"granted, another window in front", other, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaverState.isClosing = 0;
    SaverState.lastVerifyTick = kNoVerifyTick;
    foregroundNow = window;
    request.foregroundAtEnd = c.foregroundAtEnd;
    broughtForward.clear();
    EXPECT_EQ(Verify(1000, 2000, c.answer), static_cast<BOOL>(c.answer));
    EXPECT_EQ(broughtForward, c.broughtForward);
  }
  // A close held back without a dialog leaves the foreground alone.
  SaverState.isClosing = 0;
  foregroundNow = other;
  broughtForward.clear();
  EXPECT_EQ(Verify(2100, 2200, 0), 0);
  EXPECT_EQ(request.count, 4);
  EXPECT_TRUE(broughtForward.empty());
}

// Taken back only once the end of the verification is stamped, so that a close handled inside
// that call meets the hold, and only for a window that is still there.
TEST_F(VerifyTest, ARefusalStampsItsEndBeforeTakingTheForegroundOfAWindowThatIsStillThere) {
  const HWND other = reinterpret_cast<HWND>(0x5A5A0);
  request.foregroundAtEnd = other;
  stampWhenBroughtForward = 0;
  EXPECT_EQ(Verify(1000, 2000, 0), 0);
  EXPECT_EQ(broughtForward, std::vector<HWND>{window});
  EXPECT_EQ(stampWhenBroughtForward, 2000u);

  SaverState.lastVerifyTick = kNoVerifyTick;
  broughtForward.clear();
  request.destroysTheSaver = true;
  EXPECT_EQ(Verify(3000, 4000, 0), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(broughtForward.empty()) << "a window that has gone was brought forward";
  EXPECT_EQ(SaverState.lastVerifyTick, 4000u);
}

struct HoldCase {
  const char* name;
  DWORD previousEnd;  // when the refused verification before ended
  DWORD closeAt;
  bool dialogShown;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }


class HoldTest : public VerifyTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTest, ClosesRightAfterARefusalAreRefusedWithoutADialog) {
  const HoldCase& c = GetParam();
  // The refused verification started long before it ended: the hold counts from its end.
  ASSERT_EQ(Verify(c.previousEnd - 3000, c.previousEnd, 0), 0);
  ASSERT_EQ(request.count, 1);
  EXPECT_EQ(Verify(c.closeAt, c.closeAt + 10, 0), 0);
  EXPECT_EQ(request.count, c.dialogShown ? 2 : 1);
  EXPECT_EQ(SaverState.isClosing, 0);
  EXPECT_EQ(SaverState.lastVerifyTick, c.dialogShown ? c.closeAt + 10 : c.previousEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, HoldTest,
    ::testing::Values(HoldCase{"After150", 10000, 10150, false},
                      HoldCase{"After199", 10000, 10199, false},
                      HoldCase{"After200", 10000, 10200, true},
                      HoldCase{"After250", 10000, 10250, true},
                      HoldCase{"SameTick", 10000, 10000, false},
                      HoldCase{"AcrossTheWrapAfter176", 0xFFFFFFA0, 0x00000050, false},
                      HoldCase{"AcrossTheWrapAfter200", 0xFFFFFFA0, 0x00000068, true},
                      // Ended just before the wrap: held on both sides of it, even where the end
                      // plus 200 has wrapped and the request has not.
                      HoldCase{"BeforeTheWrapAfter80", 0xFFFFFFA0, 0xFFFFFFF0, false},
                      HoldCase{"BeforeTheWrapAfter112", 0xFFFFFFA0, 0x00000010, false},
                      HoldCase{"BeforeTheWrapAfter272", 0xFFFFFF00, 0x00000010, true},
                      HoldCase{"EndedAtZeroAfter150", 0, 150, false},
                      // 0xFFFFFFFF also stands for "no verification yet": no hold follows it.
                      HoldCase{"EndedAtExactly0xFFFFFFFF", 0xFFFFFFFF, 0x00000031, true}),
    [](const ::testing::TestParamInfo<HoldCase>& p) { return std::string(p.param.name); });

TEST_F(VerifyTest, GrantedAfterAnEarlierRefusalOnceTheHoldIsOver) {
  EXPECT_EQ(Verify(1000, 4000, 0), 0);
  EXPECT_EQ(Verify(4100, 4200, 1), 0);
  EXPECT_EQ(Verify(4300, 6000, 1), 1);
  EXPECT_EQ(request.count, 2);
  EXPECT_EQ(SaverState.isClosing, 1);
}

std::vector<MSG> peeks;
BOOL WINAPI RecordingPeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT flags) {
  if (request.count == 0) peeks.push_back(MSG{window, first, last, static_cast<LPARAM>(flags), 0, {}});
  return SystemFunction<decltype(&PeekMessageA)>("USER32.dll", "PeekMessageA")(msg, window, first, last, flags);
}

TEST_F(VerifyTest, TwoPendingTimerMessagesOfTheSaverWindowAreDropped) {
  otherWindow = MakeWindow();
  ASSERT_NE(otherWindow, nullptr);
  // Three timers of the saver window and one of another window fall due together; no message
  // is taken until the verification begins.
  for (UINT_PTR id = 1; id <= 3; ++id) SetTimer(window, id, 200, nullptr);
  SetTimer(otherWindow, 1, 200, nullptr);
  Sleep(350);
  peeks.clear();
  Hook("USER32.dll", "PeekMessageA", reinterpret_cast<void*>(&RecordingPeekMessageA));

  EXPECT_EQ(Verify(1000, 2000, 0), 0);

  EXPECT_EQ(request.saverTimersLeft, 1);
  EXPECT_EQ(request.otherTimersLeft, 1);
  ASSERT_EQ(peeks.size(), 2u);
  for (const MSG& m : peeks) {
    EXPECT_EQ(m.hwnd, window);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(WM_TIMER));
    EXPECT_EQ(m.lParam, static_cast<LPARAM>(PM_REMOVE | PM_NOYIELD));
  }
  for (UINT_PTR id = 1; id <= 3; ++id) KillTimer(window, id);
  KillTimer(otherWindow, 1);
}

}  // namespace
