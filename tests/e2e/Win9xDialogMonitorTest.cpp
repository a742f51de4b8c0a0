// On the 9x family, with the password in force, the monitor under the password dialog is removed
// while the dialog is up (tests/e2e/CMakeLists.txt runs this program on a layout whose larger
// monitor, where the dialog comes up centred, goes): after the change the dialog stands on a
// monitor, where the person can see what they type, and the granted password ends the saver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"
#include "tests/e2e/harness/Monitors.h"
#include "tests/e2e/harness/Win9x.h"

namespace {

using e2e::InWindows;
using e2e::Rect;

bool OnAMonitor(const e2e::WindowInfo& window, const std::vector<Rect>& monitors) {
  for (const Rect& m : monitors)
    if (window.left >= m.left && window.top >= m.top && window.right <= m.right && window.bottom <= m.bottom)
      return true;
  return false;
}

std::string Where(const e2e::WindowInfo& window) {
  return e2e::Text(Rect{window.left, window.top, window.right, window.bottom});
}

TEST(Win9xDialogMonitor, TheDialogIsOnAMonitorAfterItsMonitorWent) {
  const std::vector<Rect> before = e2e::ParseMonitors(std::getenv("WINENV_MONITORS"));
  const char* afterText = std::getenv("DISPLAY_CHANGE_MONITORS");
  const std::vector<Rect> after = e2e::ParseMonitors(afterText);
  ASSERT_FALSE(before.empty()) << "no layout in WINENV_MONITORS";
  ASSERT_FALSE(after.empty()) << "no layout in DISPLAY_CHANGE_MONITORS";
  ASSERT_TRUE(win9x::ReportWin98(true));
  ASSERT_TRUE(win9x::UsePassword(1));
  ASSERT_TRUE(win9x::Install("password.cpl", win9x::System32() + "/password.cpl"));
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  const Rect& primary = before[0];
  ASSERT_TRUE(e2e::MoveTo(primary.left + 200, primary.top + 300));

  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return e2e::ReadCount(e2e::Screenshot("before"), primary.left, primary.top).has_value();
  }, 10000, 300)) << "no count at the primary monitor's corner";
  ASSERT_TRUE(e2e::Click(1));
  e2e::WindowInfo dialog = e2e::FindWindow("#32770", win9x::kDialogTitle, 10000);
  ASSERT_TRUE(dialog.found) << "the click did not ask for the password";
  // Else the change would prove nothing.
  ASSERT_TRUE(OnAMonitor(dialog, InWindows(before)) && !OnAMonitor(dialog, InWindows(after)))
      << "the dialog at " << Where(dialog) << " is not on a monitor that the change removes";

  e2e::CommandResult change = e2e::Probe({"display"}, 60000, {{"WINENV_MONITORS", afterText}});
  ASSERT_EQ(change.status, 0) << "the display change was refused: " << change.out;
  const Rect screen = e2e::Bounds(InWindows(after));
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::Covers(e2e::DescribeWindow(window.hwnd), screen); }, 10000, 200))
      << "the saver did not take the new screen";
  EXPECT_TRUE(e2e::WaitUntil([&] {
    dialog = e2e::DescribeWindow(dialog.hwnd);
    return dialog.found && OnAMonitor(dialog, InWindows(after));
  }, 5000, 200)) << "the dialog stands at " << Where(dialog) << ", on no monitor";
  e2e::Screenshot("after");

  // Xvfb gives a key to the window under the pointer, which the change left beside every monitor:
  // the hand takes it to the dialog first. Windows puts the new primary's corner at (0, 0).
  ASSERT_TRUE(e2e::MoveTo(after[0].left + (dialog.left + dialog.right) / 2,
                          after[0].top + (dialog.top + dialog.bottom) / 2));
  ASSERT_TRUE(e2e::Key("Return"));
  EXPECT_TRUE(saver.Wait(10000)) << "the granted password did not end the saver";
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

}  // namespace
