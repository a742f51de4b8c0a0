// e2e-timeout: 300
// Another program posts the full-screen saver a system command that would minimize, maximize, move
// or size it, in its keyboard or mouse form, on both families of Windows. The saver stays as it
// was: full screen, topmost, visible, still counting, with no password asked. The arrow key that
// a person presses next, which would move or size a window caught in the system's loop, ends the
// saver (or asks for the password, with the saver still in place).
#include <optional>
#include <string>
#include <tuple>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Win9x.h"

namespace {

const uint32_t kSysCommand = 0x0112;  // WM_SYSCOMMAND
const uint32_t kMinimized = 0x20000000, kMaximized = 0x01000000;  // WS_MINIMIZE, WS_MAXIMIZE

struct Command {
  const char* name;
  uint32_t wParam;
};
const Command kCommands[] = {
    {"Minimize", 0xF020},       {"Maximize", 0xF030}, {"MaximizeByCaption", 0xF032},
    {"MoveByKeyboard", 0xF010}, {"MoveByCaption", 0xF012},
    {"SizeByKeyboard", 0xF000}, {"SizeByCorner", 0xF008},
};

class SystemCommands : public ::testing::TestWithParam<std::tuple<bool, Command>> {
protected:
  // The prefix reports the NT family until the first 9x case sets Windows 98: the NT cases run
  // first.
  void SetUp() override {
    win9x_ = std::get<0>(GetParam());
    if (win9x_) {
      ASSERT_TRUE(win9x::ReportWin98(true));
      ASSERT_TRUE(win9x::UsePassword(1));
      ASSERT_TRUE(win9x::Install("password.cpl", win9x::System32() + "/password.cpl"));
      win9x::ClearLog();
    }
  }
  void TearDown() override { e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle); }
  bool win9x_ = false;
};

void ExpectFullScreen(const e2e::WindowInfo& window) {
  ASSERT_TRUE(window.found);
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(window.right, window.screenWidth);
  EXPECT_EQ(window.bottom, window.screenHeight);
  EXPECT_TRUE(window.topmost);
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.style & (kMinimized | kMaximized), 0u) << std::hex << window.style;
}

TEST_P(SystemCommands, PostedByAnotherProgramLeaveTheSaverFullScreen) {
  const Command& command = std::get<1>(GetParam());
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);

  ASSERT_EQ(e2e::Probe({"post", std::to_string(window.hwnd), std::to_string(kSysCommand),
                        std::to_string(command.wParam), "0"})
                .status,
            0);
  // A tick is taken only when no posted message waits: once the count has gone down, the command
  // has been handled.
  std::optional<int> posted = e2e::ReadCount(e2e::Screenshot("posted"));
  ASSERT_TRUE(posted) << "no count line after the command";
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        std::optional<int> now = e2e::ReadCount(e2e::Screenshot("handled"));
        return now && *now < *posted;
      },
      10000, 200))
      << "the count stopped or left the screen";
  ExpectFullScreen(e2e::DescribeWindow(window.hwnd));
  EXPECT_TRUE(saver.Running());
  if (win9x_) EXPECT_TRUE(win9x::LinesWith("verify begin").empty()) << "a password was asked for";

  ASSERT_TRUE(e2e::Key("Right"));
  if (win9x_) {
    ASSERT_TRUE(e2e::FindWindow("#32770", win9x::kDialogTitle, 10000).found)
        << "the key did not ask for the password";
    ExpectFullScreen(e2e::DescribeWindow(window.hwnd));
    EXPECT_EQ(win9x::LinesWith("verify begin").size(), 1u);
    ASSERT_TRUE(e2e::Key("Return"));
  }
  ASSERT_TRUE(saver.Wait(10000)) << "the key did not end the saver";
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

INSTANTIATE_TEST_SUITE_P(Families, SystemCommands,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(kCommands)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, Command>>& p) {
                           return std::string(std::get<0>(p.param) ? "Win9x" : "NT") +
                                  std::get<1>(p.param).name;
                         });

}  // namespace
