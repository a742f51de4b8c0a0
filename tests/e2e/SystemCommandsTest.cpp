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
#include "tests/e2e/harness/Families.h"

namespace {

const uint32_t kSysCommand = 0x0112;  // WM_SYSCOMMAND

struct Command {
  const char* name;
  uint32_t wParam;
};
const Command kCommands[] = {
    {"Minimize", 0xF020},       {"Maximize", 0xF030}, {"MaximizeByCaption", 0xF032},
    {"MoveByKeyboard", 0xF010}, {"MoveByCaption", 0xF012},
    {"SizeByKeyboard", 0xF000}, {"SizeByCorner", 0xF008},
};

class SystemCommands : public e2e::BothFamilies<Command> {};

TEST_P(SystemCommands, PostedByAnotherProgramLeaveTheSaverFullScreen) {
  const Command& command = TestCase();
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
  e2e::ExpectFullScreen(e2e::DescribeWindow(window.hwnd));
  EXPECT_TRUE(saver.Running());
  if (win9x_) EXPECT_TRUE(win9x::LinesWith("verify begin").empty()) << "a password was asked for";

  ASSERT_TRUE(e2e::Key("Right"));
  if (win9x_) {
    ASSERT_TRUE(e2e::FindWindow("#32770", win9x::kDialogTitle, 10000).found)
        << "the key did not ask for the password";
    e2e::ExpectFullScreen(e2e::DescribeWindow(window.hwnd));
    EXPECT_EQ(win9x::LinesWith("verify begin").size(), 1u);
    ASSERT_TRUE(e2e::Key("Return"));
  }
  ASSERT_TRUE(saver.Wait(10000)) << "the key did not end the saver";
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

INSTANTIATE_TEST_SUITE_P(Families, SystemCommands,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(kCommands)),
                         e2e::FamilyAndName<Command>);

}  // namespace
