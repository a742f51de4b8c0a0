// The verification nested in the close of a real saver window: RunSaverWindow with its message
// loop, SaverWindowProc, HibernateSaverProc and SaverDefaultProc, and a provider whose function
// shows a real modal dialog owned by the saver window. Only the module loader, the system
// parameter and the cursor are stand-ins. A process makes one saver window, so this program
// holds this one test.
#include "countdown/Countdown.h"
#include "host/Host.h"
#include "host/PasswordProvider.h"
#include "tests/host/password/FakePasswordSystem.h"
#include "tests/support/SaverNames.h"
#include "tests/support/Watchdog.h"

namespace {

struct DialogVisit {
  HWND owner = nullptr;
  BOOL verifying = 0;
  LONG countAtStart = 0, countAtEnd = 0;
  BOOL closeDuringDialog = 1;     // what the saver window answered a WM_CLOSE sent meanwhile
  bool windowAfterClose = false;  // the saver window was still there after it
};
std::vector<DialogVisit> visits;
std::vector<BOOL> answers;  // what the user answers each time
HWND saverWindow;
// What the saver did right after each dialog ended, up to its first reading of the cursor
// position (the refused close measures movement from there).
std::vector<std::vector<std::string>> afterDialog;
bool dialogJustEnded = false;

HCURSOR WINAPI RecordingSetCursor(HCURSOR cursor) {
  if (dialogJustEnded) afterDialog.back().push_back(cursor ? "SetCursor(shape)" : "SetCursor(NULL)");
  return nullptr;
}

BOOL WINAPI RecordingGetCursorPos(LPPOINT point) {
  if (dialogJustEnded) afterDialog.back().push_back("GetCursorPos");
  dialogJustEnded = false;
  return SystemFunction<decltype(&GetCursorPos)>("USER32.dll", "GetCursorPos")(point);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      DialogVisit& v = visits.back();
      v.owner = GetWindow(dialog, GW_OWNER);
      v.verifying = SaverState.isVerifying;
      v.countAtStart = CountdownState.secondsLeft;
      // Input meanwhile goes to the saver window, and a close asked for now is refused.
      PostMessageA(saverWindow, WM_KEYDOWN, VK_SPACE, 0);
      v.closeDuringDialog = static_cast<BOOL>(SendMessageA(saverWindow, WM_CLOSE, 0, 0));
      v.windowAfterClose = IsWindow(saverWindow) != 0;
      SetTimer(dialog, 1, 2300, nullptr);  // long enough for two ticks of the countdown
      return TRUE;
    }
    case WM_TIMER:
      KillTimer(dialog, 1);
      visits.back().countAtEnd = CountdownState.secondsLeft;
      EndDialog(dialog, answers[visits.size() - 1]);
      return TRUE;
  }
  return FALSE;
}

BOOL WINAPI DialogVerifyScreenSavePwd(HWND window) {
  visits.push_back(DialogVisit());
  saverWindow = window;
  struct {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } dialog = {{WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 0, 100, 40}, 0, 0, 0};
  INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &dialog.header, window, DialogProc, 0);
  afterDialog.emplace_back();
  dialogJustEnded = true;
  return static_cast<BOOL>(answer);
}

void CALLBACK PressKey(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  HWND window = FindWindowA(kSaverClass, kSaverTitle);
  if (window) PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
  // After a refusal, press again once the 200 ms hold is over.
  if (visits.size() < answers.size()) SetTimer(nullptr, 0, 600, PressKey);
}

class NestedVerificationTest : public FakePasswordSystemTest {};

TEST_F(NestedVerificationTest, RefusedThenGrantedThroughTheSaverWindow) {
  const DWORD one = 1;
  SetUsePasswordValue(REG_DWORD, &one, 4);
  Hook("USER32.dll", "SetCursor", reinterpret_cast<void*>(&RecordingSetCursor));
  Hook("USER32.dll", "GetCursorPos", reinterpret_cast<void*>(&RecordingGetCursorPos));
  SaverState.instance = GetModuleHandleA(nullptr);
  PasswordSystem.verifyInstead = &DialogVerifyScreenSavePwd;
  answers = {0, 1};
  SetTimer(nullptr, 0, 500, PressKey);

  {
    Watchdog watchdog("end of the saver's loop after a refused and a granted password", 30000);
    EXPECT_EQ(RunSaverWindow(nullptr), 0);
  }

  ASSERT_EQ(visits.size(), 2u);
  for (const DialogVisit& v : visits) {
    EXPECT_NE(v.owner, nullptr);
    EXPECT_EQ(v.owner, saverWindow) << "the dialog is owned by the saver window";
    EXPECT_EQ(v.verifying, 1);
    EXPECT_EQ(v.closeDuringDialog, 0) << "a close during the dialog is refused";
    EXPECT_TRUE(v.windowAfterClose);
    EXPECT_LT(v.countAtEnd, v.countAtStart) << "the countdown goes on during the dialog";
  }
  // The refusal hid the cursor again at once, before the refused close took the reference
  // point; after the grant the window went without either.
  ASSERT_EQ(afterDialog.size(), 2u);
  EXPECT_EQ(afterDialog[0], (std::vector<std::string>{"SetCursor(NULL)", "GetCursorPos"}));
  EXPECT_EQ(afterDialog[1], std::vector<std::string>{});
  EXPECT_FALSE(IsWindow(saverWindow));
  EXPECT_NE(SaverState.isClosing, 0);
  EXPECT_EQ(PasswordSystem.verifiedWindow, saverWindow);
  EXPECT_EQ(PasswordSystem.saverRunning, (std::vector<UINT>{1, 0}));
  EXPECT_EQ(PasswordSystem.freed, std::vector<HMODULE>{kFakePasswordModule});
  EXPECT_EQ(SaverState.passwordModule, nullptr);
  DeleteUsePasswordValue();
}

}  // namespace
