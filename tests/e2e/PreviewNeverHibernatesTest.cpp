// e2e-timeout: 300
// A preview never asks the system to hibernate, whatever its size. In a host window of 400 x 300
// the preview counts from 120, as the full-screen saver does, and runs on past the 121st tick of
// its timer to 0. Wine's relay trace of the saver shows every tick's repaint, the lines drawn,
// and no SetSystemPowerState. (Wine does not show on the screen what a process draws in a child
// of another process's window, so the trace is where the lines are read.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness/Harness.h"
#include "tests/e2e/harness/RelayTrace.h"

namespace {

// How many traced TextOutA calls drew a text that contains `text`.
int Drawn(const std::vector<e2e::TracedCall>& calls, const std::string& text) {
  int n = 0;
  for (const e2e::TracedCall& c : calls)
    n += c.function == "TextOutA" && c.arguments.find(text) != std::string::npos ? 1 : 0;
  return n;
}

TEST(PreviewNeverHibernates, ALargePreviewRunsPastTheRequestTickWithoutOne) {
  ASSERT_TRUE(e2e::TraceOnly("kernel32.SetSystemPowerState;user32.InvalidateRect;gdi32.TextOutA"));
  e2e::ParentWindow parent(400, 300);
  ASSERT_NE(parent.hwnd(), 0u) << "probe could not make a parent window";
  e2e::Background saver = e2e::Start({"/p", std::to_string(parent.hwnd())}, e2e::TracedEnvironment());
  e2e::WindowInfo preview = e2e::FindWindow(e2e::kSaverClass, e2e::kPreviewTitle, 20000, parent.hwnd());
  ASSERT_TRUE(preview.found) << "no preview window in the parent";
  ASSERT_EQ(preview.clientWidth, 400);

  // Tick 121 would make the request; wait for 125 ticks' repaints, whatever the load did to them.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return e2e::Count(e2e::TracedCalls(saver), "InvalidateRect") >= 125 || !saver.Running(); },
      170000, 500))
      << "fewer than 125 ticks in 170 s";
  ASSERT_TRUE(saver.Running()) << "the preview ended by itself";
  std::vector<e2e::TracedCall> calls = e2e::TracedCalls(saver);
  EXPECT_GE(e2e::Count(calls, "InvalidateRect"), 125);
  EXPECT_EQ(e2e::Count(calls, "SetSystemPowerState"), 0) << "the preview asked to hibernate";

  // As wide as this, it counted from 120 to 0, and drew no failure line: nothing was asked.
  EXPECT_GE(Drawn(calls, "\"Hibernating in 120 seconds...  \""), 1);
  EXPECT_GE(Drawn(calls, "\"Hibernating in 1 second....  \""), 1);
  EXPECT_GE(Drawn(calls, "\"Hibernating in 0 seconds...  \""), 1);
  EXPECT_EQ(Drawn(calls, "Hibernate() failed."), 0);

  ASSERT_TRUE(parent.Destroy()) << "the parent window did not go";
  ASSERT_TRUE(saver.Wait(10000)) << "the preview outlived its parent";
  EXPECT_EQ(saver.ExitCode(), 0u);
}

}  // namespace
