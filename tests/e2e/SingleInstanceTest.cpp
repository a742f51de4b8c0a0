// One full-screen saver at a time: a second start with any spelling of the switch "S" finds the
// running one, exits 0 at once and leaves the first running.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness/Harness.h"

namespace {

TEST(SingleInstance, SecondStartsExitZeroAndLeaveTheFirstRunning) {
  e2e::Background first = e2e::Start({"/s"});
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);

  std::string scr = "\"" + e2e::WindowsPath(e2e::ScrPath()) + "\"";
  const std::string tails[] = {" /s", " -S", " s", " //s", " /screen", " / s", "\t/s", "/s"};
  for (const std::string& tail : tails) {
    SCOPED_TRACE("tail \"" + tail + "\"");
    ASSERT_EQ(e2e::RunSaverLine(scr + tail, 15000), 0u) << "did not exit 0 at once";
    e2e::WindowInfo still = e2e::DescribeWindow(window.hwnd);
    EXPECT_TRUE(still.found && still.className == e2e::kSaverClass && still.title == e2e::kSaverTitle)
        << "the first saver's window has gone";
    EXPECT_TRUE(first.Running()) << "the first saver has ended";
  }

  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(first.Wait(10000));
  EXPECT_EQ(first.ExitCode(), 0u);
}

}  // namespace
