// Another program posts WM_DISPLAYCHANGE to the running full-screen saver every 20 ms, for a
// display that has not changed: a move of the mouse by 50 px still ends the saver, with 0.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"

namespace {

TEST(DisplayChangeBurst, AMouseMoveStillEndsTheSaver) {
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  ASSERT_TRUE(e2e::MoveTo(300, 300));
  e2e::Background saver = e2e::Start({"/s"});
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);
  ASSERT_TRUE(e2e::WaitForCount("before")) << "no count";

  // What the system sends for the mode the screen has: its bits a pixel, and its size.
  const std::string size = std::to_string(window.screenHeight << 16 | window.screenWidth);
  e2e::Background burst(e2e::WineCommand(
      e2e::ProbePath(), {"burst", std::to_string(window.hwnd), "WM_DISPLAYCHANGE", "32", size, "20", "20000"}));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(burst.Running()) << "the burst has stopped: " << burst.Out();
  ASSERT_TRUE(saver.Running()) << "the burst ended the saver";
  ASSERT_TRUE(e2e::MoveBy(50, 0));
  EXPECT_TRUE(saver.Wait(5000)) << "a move of 50 px in the burst did not end the saver";
  burst.Kill();
  ASSERT_TRUE(e2e::InputUntilEnded(saver, [] { return e2e::Key("space"); }));
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

}  // namespace
