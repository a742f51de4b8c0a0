// e2e-timeout: 300
// A preview never asks the system to hibernate, whatever its size. In a host window of 400 x 300
// the preview counts from 120, as the full-screen saver does, and runs on past the 121st tick of
// its timer; Wine's relay trace of the saver shows every tick's repaint and no SetSystemPowerState.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/Countdown.h"
#include "tests/e2e/RelayTrace.h"
#include "tests/e2e/harness/Harness.h"

namespace {

TEST(PreviewNeverHibernates, ALargePreviewRunsPastTheRequestTickWithoutOne) {
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  ASSERT_TRUE(e2e::TraceOnly("kernel32.SetSystemPowerState;user32.InvalidateRect"));
  e2e::ParentWindow parent(400, 300);
  ASSERT_NE(parent.hwnd(), 0u) << "probe could not make a parent window";
  e2e::Background saver = e2e::Start({"/p", std::to_string(parent.hwnd())}, e2e::TracedEnvironment());
  e2e::WindowInfo preview = e2e::FindWindow("WindowsScreenSaverClass", "Preview", 20000, parent.hwnd());
  ASSERT_TRUE(preview.found) << "no preview window in the parent";
  ASSERT_EQ(preview.clientWidth, 400);

  // As wide as this, the preview shows the count from 120.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  e2e::Image early = e2e::Screenshot("preview-early");
  std::optional<int> shown = e2e::ReadCount(early, preview.left, preview.top);
  ASSERT_TRUE(shown) << "no count from 120 down in the preview: " << early.path;
  EXPECT_GE(*shown, 110);

  // Tick 121 would make the request; wait for 125 ticks' repaints, whatever the load did to them.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return e2e::Count(e2e::TracedCalls(saver), "InvalidateRect") >= 125 || !saver.Running(); },
      170000, 500))
      << "fewer than 125 ticks in 170 s";
  ASSERT_TRUE(saver.Running()) << "the preview ended by itself";
  std::vector<e2e::TracedCall> calls = e2e::TracedCalls(saver);
  EXPECT_GE(e2e::Count(calls, "InvalidateRect"), 125);
  EXPECT_EQ(e2e::Count(calls, "SetSystemPowerState"), 0) << "the preview asked to hibernate";

  // It shows 0, and no failure line under it: nothing was asked.
  e2e::Image late = e2e::Screenshot("preview-late");
  EXPECT_EQ(e2e::ReadCount(late, preview.left, preview.top), 0) << late.path;
  const e2e::TextBitmap& zero = e2e::CountdownLines()[0];
  int lit = 0;
  for (int y = preview.top + zero.height; y < preview.bottom && y < late.height; ++y)
    for (int x = preview.left; x < preview.right && x < late.width; ++x) lit += late.Lit(x, y) ? 1 : 0;
  EXPECT_EQ(lit, 0) << "something is drawn under the count line: " << late.path;

  ASSERT_TRUE(parent.Destroy()) << "the parent window did not go";
  ASSERT_TRUE(saver.Wait(10000)) << "the preview outlived its parent";
  EXPECT_EQ(saver.ExitCode(), 0u);
}

}  // namespace
