// How the command line becomes one mode and an exit code: the tail behind the program's name, the
// switch letter, the window numbers, and the process entry that ends with the mode's result.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "about/AboutDialog.h"
#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/host/FakeModeSystem.h"
#include "tests/support/SaverFixture.h"

namespace {

struct TailCase {
  const char* commandLine;
  const char* tail;
};

class FindCommandTailTest : public ::testing::TestWithParam<TailCase> {};

// The range checks are assertions so that a pointer outside the line is never read by the string
// comparison. The line's terminator is a valid result, as it stands for an empty tail.
TEST_P(FindCommandTailTest, PointsBehindTheProgramName) {
  const char* line = GetParam().commandLine;
  const char* tail = FindCommandTail(line);
  ASSERT_GE(tail, line);
  ASSERT_LE(tail, line + strlen(line));
  EXPECT_STREQ(tail, GetParam().tail);
}

// A quoted name ends at its closing mark, so "/s" may follow without a gap, and without that mark
// the whole line is the name and the tail is empty. An unquoted name ends at a space, a tab or the
// control byte 0x01, while 0xE4 belongs to the name, which a signed byte comparison with the space
// would get wrong. Only the gap before the tail is dropped; words after the switch stay.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FindCommandTailTest,
    ::testing::Values(TailCase{"\"C:\\Saver\\Dormalux.scr\" /s", "/s"},
                      TailCase{"\"C:\\Saver\\Dormalux.scr\"/s", "/s"},
                      TailCase{"\"C:\\My Savers\\Dormalux.scr\"   /p 123", "/p 123"},
                      TailCase{"C:\\Saver\\Dormalux.scr /s", "/s"},
                      TailCase{"C:\\Saver\\Dormalux.scr", ""},
                      TailCase{"Dormalux.scr\t \t/c:77", "/c:77"},
                      TailCase{"Dormalux.scr\x01/s", "/s"},
                      TailCase{"Dorm\xE4lux.scr /s", "/s"},
                      TailCase{"\"C:\\Saver\\Dormalux.scr /s", ""},   // no closing quotation mark
                      TailCase{"\"\" /s", "/s"},
                      TailCase{"\"", ""},
                      TailCase{" /s", "/s"},                          // an empty program name
                      TailCase{"\t\t", ""},
                      TailCase{"", ""},
                      TailCase{"Dormalux.scr /s trailing words", "/s trailing words"}));

struct HandleCase {
  const char* text;
  UINT_PTR handle;
};

class ParseWindowHandleTest : public ::testing::TestWithParam<HandleCase> {};

TEST_P(ParseWindowHandleTest, ReadsTheLeadingDecimalNumberModulo2To32) {
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(ParseWindowHandle(GetParam().text)), GetParam().handle);
}

// The value wraps at 32 bits: 4294967297 is 2^32 + 1 and gives 1, and twenty nines leave
// 1661992959. Reading stops at the first byte that is no digit, so "12x3" gives 12. A leading
// space, sign or colon gives 0, as does an empty text, which makes them the same as a written "0".
INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseWindowHandleTest,
    ::testing::Values(HandleCase{"123", 123}, HandleCase{"4294967297", 1},
                      HandleCase{"4294967295", 0xFFFFFFFF}, HandleCase{"99999999999999999999", 1661992959},
                      HandleCase{"12x3", 12}, HandleCase{"007", 7}, HandleCase{":123", 0},
                      HandleCase{" 5", 0}, HandleCase{"-5", 0}, HandleCase{"+5", 0}, HandleCase{"", 0},
                      HandleCase{"0", 0}));

// The modes are told apart by the traces they leave in ModeSystem: a dialog, a created window or a
// password change. kNone expects none of these.
enum Mode { kAbout, kSaver, kPreview, kPassword, kNone };

// For kSaver and kNone the window is not compared, and the tables put 0 there.
struct DispatchCase {
  const char* tail;
  int platform;   // what GetVersionExA reports; 0 when it fails
  int result;
  Mode mode;
  UINT_PTR window;  // the dialog's owner, the preview's parent or the password dialog's owner
};

const int kNt = VER_PLATFORM_WIN32_NT;
const int k9x = VER_PLATFORM_WIN32_WINDOWS;
// The same number as kForegroundWindow in the fake system, repeated as an integer for the table.
// The two must change together.
const UINT_PTR kForeground = 0xF0F0;

// SaverState is global, so each case starts by resetting it.
class SaverMainTest : public ::testing::TestWithParam<DispatchCase> {
protected:
  void SetUp() override { ResetSaverState(); }
};

TEST_P(SaverMainTest, RunsTheModeThatTheFirstSwitchNames) {
  const DispatchCase& c = GetParam();
  FakeModeSystem fakeSystem;
  ASSERT_TRUE(fakeSystem.Installed());
  // Answers are set after the fake system is built, because its constructor replaces the whole
  // record.
  ModeSystem.platform = c.platform;
  // 123 is the ordinary window. 12 and 1 are there for "/p 12x3" and "/p 4294967297", whose
  // numbers come out as 12 and 1. 124 is left out on purpose, so that a well-formed number can
  // still name no window.
  ModeSystem.windows = {reinterpret_cast<HWND>(123), reinterpret_cast<HWND>(12), reinterpret_cast<HWND>(1)};
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x400000);

  EXPECT_EQ(SaverMain(instance, c.tail), c.result);

  EXPECT_EQ(SaverState.instance, instance);
  // The size of OSVERSIONINFOA: five fields of 4 bytes and a text of 128, 20 + 128 = 148. It also
  // holds for platform 0, since the fake notes it before failing.
  EXPECT_EQ(ModeSystem.versionInfoSize, 148u);
  EXPECT_EQ(SaverState.isWin9x, c.platform == k9x ? 1 : 0);
  HWND window = reinterpret_cast<HWND>(c.window);
  EXPECT_EQ(ModeSystem.dialogs, c.mode == kAbout ? 1 : 0);
  if (c.mode == kAbout) {
    EXPECT_EQ(ModeSystem.dialogOwner, window);
    EXPECT_EQ(ModeSystem.dialogInstance, instance);
    // Compares pointer values, which works because the template is a resource number and not a
    // string.
    EXPECT_EQ(ModeSystem.dialogTemplate, MAKEINTRESOURCEA(2003));
    EXPECT_EQ(ModeSystem.dialogProc, &AboutDialogProc);
    // The record starts at -1, so 0 shows that the mode really passed it.
    EXPECT_EQ(ModeSystem.dialogParam, 0);
  }
  // Full screen and preview both create exactly one window; parent and title below tell them
  // apart.
  EXPECT_EQ(ModeSystem.creations, c.mode == kSaver || c.mode == kPreview ? 1 : 0);
  if (c.mode == kSaver) {
    EXPECT_EQ(ModeSystem.createdParent, nullptr);
    EXPECT_EQ(ModeSystem.createdTitle, kSaverTitle);
  }
  if (c.mode == kPreview) {
    EXPECT_EQ(ModeSystem.createdParent, window);
    EXPECT_EQ(ModeSystem.createdTitle, kPreviewTitle);
  }
  EXPECT_EQ(ModeSystem.passwordChanges, c.mode == kPassword ? 1 : 0);
  if (c.mode == kPassword) {
    EXPECT_EQ(ModeSystem.passwordOwner, window);
    EXPECT_EQ(ModeSystem.passwordProvider, "SCRSAVE");
  }
}

// Spaces, "-" and "/" before the letter are skipped but a tab is not, so "/ s" starts the saver
// and "/\ts" names no mode. A missing or unusable window number has a different effect in each
// mode: "/c:124" and "/a 124" fall back to the foreground window, while "/p 124" ends with -1. An
// empty tail opens the dialog with no owner, unlike "/c", which takes the foreground window. "/c:
// 123" falls back too, because the space after the colon makes the number 0.
INSTANTIATE_TEST_SUITE_P(
    Tails, SaverMainTest,
    ::testing::Values(
        // Configure: an empty tail, skipped bytes alone, or "C" with an owner after a colon.
        DispatchCase{"", kNt, 1, kAbout, 0}, DispatchCase{"/", kNt, 1, kAbout, 0},
        DispatchCase{" -/ /--", kNt, 1, kAbout, 0}, DispatchCase{"/c:123", kNt, 1, kAbout, 123},
        DispatchCase{"C:123", kNt, 1, kAbout, 123}, DispatchCase{"/c:124", kNt, 1, kAbout, kForeground},
        DispatchCase{"/c 123", kNt, 1, kAbout, kForeground}, DispatchCase{"/c123", kNt, 1, kAbout, kForeground},
        DispatchCase{"/c: 123", kNt, 1, kAbout, kForeground}, DispatchCase{"/c:0", kNt, 1, kAbout, kForeground},
        DispatchCase{"/c", kNt, 1, kAbout, kForeground},
        // Full screen: only the first letter after the skipped bytes counts.
        DispatchCase{"/s", kNt, 0, kSaver, 0}, DispatchCase{"-S", kNt, 0, kSaver, 0},
        DispatchCase{"s", kNt, 0, kSaver, 0}, DispatchCase{"//s", kNt, 0, kSaver, 0},
        DispatchCase{"/screen", kNt, 0, kSaver, 0}, DispatchCase{"/ s", kNt, 0, kSaver, 0},
        DispatchCase{"/s", k9x, 0, kSaver, 0},
        // Preview: spaces, then the parent's number.
        DispatchCase{"/p 123", kNt, 0, kPreview, 123}, DispatchCase{"/p123", kNt, 0, kPreview, 123},
        DispatchCase{"/l 123", kNt, 0, kPreview, 123}, DispatchCase{"-P   123", kNt, 0, kPreview, 123},
        DispatchCase{"/p 12x3", kNt, 0, kPreview, 12}, DispatchCase{"/p 4294967297", kNt, 0, kPreview, 1},
        DispatchCase{"/p 124", kNt, -1, kNone, 0}, DispatchCase{"/p:123", kNt, -1, kNone, 0},
        DispatchCase{"/p 0", kNt, -1, kNone, 0}, DispatchCase{"/p", kNt, -1, kNone, 0},
        DispatchCase{"/p\t123", kNt, -1, kNone, 0},
        // Password change: the 9x family only.
        DispatchCase{"/a 123", kNt, -1, kNone, 0}, DispatchCase{"/a 123", 0, -1, kNone, 0},
        DispatchCase{"/a 123", k9x, 0, kPassword, 123}, DispatchCase{"-A123", k9x, 0, kPassword, 123},
        DispatchCase{"/a", k9x, 0, kPassword, kForeground}, DispatchCase{"/a:123", k9x, 0, kPassword, kForeground},
        DispatchCase{"/a 124", k9x, 0, kPassword, kForeground},
        // Anything else names no mode.
        DispatchCase{"/\ts", kNt, -1, kNone, 0}, DispatchCase{"/x", kNt, -1, kNone, 0},
        DispatchCase{"\x80", kNt, -1, kNone, 0}, DispatchCase{"/\xD3", kNt, -1, kNone, 0},
        DispatchCase{"\xFF/s", kNt, -1, kNone, 0}, DispatchCase{"1", kNt, -1, kNone, 0},
        DispatchCase{":", kNt, -1, kNone, 0}, DispatchCase{"\"/s\"", kNt, -1, kNone, 0}));

TEST(SaverMainFullScreen, ASaverAlreadyRunningIsBroughtForwardAndNothingIsRegistered) {
  ResetSaverState();
  FakeModeSystem fakeSystem;
  ASSERT_TRUE(fakeSystem.Installed());
  HWND running = reinterpret_cast<HWND>(0x777);
  ModeSystem.runningSaver = running;
  // The handle must also pass IsWindow; the next test leaves this set empty and gets a normal
  // start.
  ModeSystem.windows = {running};
  EXPECT_EQ(SaverMain(GetModuleHandleA(nullptr), "/s"), 0);
  EXPECT_EQ(ModeSystem.foregrounds, std::vector<HWND>{running});
  EXPECT_EQ(ModeSystem.registrations, 0);
  EXPECT_EQ(ModeSystem.creations, 0);
  EXPECT_EQ(ModeSystem.loops, 0);
}

TEST(SaverMainFullScreen, AFoundHandleThatIsNoWindowDoesNotStopTheStart) {
  ResetSaverState();
  FakeModeSystem fakeSystem;
  ASSERT_TRUE(fakeSystem.Installed());
  ModeSystem.runningSaver = reinterpret_cast<HWND>(0x777);
  EXPECT_EQ(SaverMain(GetModuleHandleA(nullptr), "/s"), 0);
  EXPECT_EQ(ModeSystem.creations, 1);
  // The single entry is the new window: the stale handle 0x777 was never brought forward.
  EXPECT_EQ(ModeSystem.foregrounds, std::vector<HWND>{kCreatedWindow});
}

// The real entry: the tail comes from GetCommandLineA and the result goes to ExitProcess.
const char* entryCommandLine;
UINT exitCode;
// The buffer for __builtin_setjmp, which needs room for five pointers.
void* exitJump[5];

LPSTR WINAPI FakeGetCommandLineA() { return const_cast<LPSTR>(entryCommandLine); }

// The real ExitProcess does not return, so this fake must not either. The jump drops the frames of
// SaverEntry and lands in RunEntry, without running destructors on the way.
void WINAPI FakeExitProcess(UINT code) {
  exitCode = code;
  __builtin_longjmp(exitJump, 1);
}

// Kept out of line so that the frame holding the setjmp is its own and still active when the fake
// jumps back. The result is read from a global, which keeps its value across the jump. 0xDEADBEEF
// is what remains if SaverEntry returns without ending the process, and no case expects it.
__attribute__((noinline)) UINT RunEntry(const char* commandLine) {
  entryCommandLine = commandLine;
  exitCode = 0xDEADBEEF;
  if (__builtin_setjmp(exitJump) == 0) SaverEntry();
  return exitCode;
}

// The mode's result seen as an unsigned exit code, so -1 appears as 0xFFFFFFFF.
struct EntryCase {
  const char* commandLine;
  UINT exitCode;
  int dialogs;
};

class SaverEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SaverEntryTest, EndsTheProcessWithTheModesResult) {
  ResetSaverState();
  // Cleared so that the check after the run proves that the entry itself stored the module handle.
  SaverState.instance = nullptr;
  FakeModeSystem fakeSystem;
  ASSERT_TRUE(fakeSystem.Installed());
  ModeSystem.windows = {reinterpret_cast<HWND>(123)};
  ImportHook line("KERNEL32.dll", "GetCommandLineA", reinterpret_cast<void*>(&FakeGetCommandLineA));
  ImportHook exit("KERNEL32.dll", "ExitProcess", reinterpret_cast<void*>(&FakeExitProcess));
  // Must hold before the entry runs: without the ExitProcess hook the whole test program would end
  // here.
  ASSERT_TRUE(line.Installed() && exit.Installed());

  EXPECT_EQ(RunEntry(GetParam().commandLine), GetParam().exitCode);
  EXPECT_EQ(SaverState.instance, GetModuleHandleA(nullptr));
  EXPECT_EQ(ModeSystem.dialogs, GetParam().dialogs);
}

// Joins both steps, the split of the line and the choice of the mode. With the closing quotation
// mark missing, "/s" is swallowed by the name, so the empty tail opens the dialog and the code is
// 1. 99 is not among the known windows, so the preview ends with -1.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SaverEntryTest,
    ::testing::Values(EntryCase{"\"C:\\My Savers\\Dormalux.scr\" /c:123", 1, 1},
                      EntryCase{"\"C:\\My Savers\\Dormalux.scr\"/x", 0xFFFFFFFF, 0},
                      EntryCase{"Dormalux.scr", 1, 1}, EntryCase{"\"Dormalux.scr /s", 1, 1},
                      EntryCase{"Dormalux.scr /s", 0, 0}, EntryCase{"Dormalux.scr /p 99", 0xFFFFFFFF, 0}));

}  // namespace
