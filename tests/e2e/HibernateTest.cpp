// e2e-timeout: 300
// The one hibernate request, seen in Wine's own relay trace of the saver: exactly one call of
// SetSystemPowerState (hibernate, forced), on the 121st tick of the one-second timer, about 121
// seconds after the window appeared, none before and none after. Each tick repaints the line
// (InvalidateRect), so the trace counts the ticks themselves, whatever the machine's load did to
// their timing. Wine answers the request with success: the saver stays up, showing 0, no failure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"
#include "tests/e2e/harness/RelayTrace.h"

namespace {

TEST(Hibernate, RequestedOnceOnThe121stTick) {
  // Trace these calls alone, each with Wine's tick count.
  ASSERT_TRUE(e2e::TraceOnly("kernel32.SetSystemPowerState;user32.SetTimer;user32.InvalidateRect"));
  e2e::Background saver = e2e::Start({"/s"}, e2e::TracedEnvironment());
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);

  // Nothing until shortly before the 121st tick.
  std::this_thread::sleep_for(std::chrono::seconds(110) -
                              (std::chrono::steady_clock::now() - window.seen));
  ASSERT_TRUE(saver.Running()) << "the saver ended by itself";
  EXPECT_EQ(e2e::Count(e2e::TracedCalls(saver), "SetSystemPowerState"), 0)
      << "the request came before its time";
  std::optional<int> shown = e2e::ReadCount(e2e::Screenshot("hibernate-110s"));
  EXPECT_TRUE(shown && *shown >= 8 && *shown <= 12) << "count at 110 s: " << shown.value_or(-1);

  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return e2e::Count(e2e::TracedCalls(saver), "SetSystemPowerState") > 0; }, 25000, 100))
      << "no hibernate request within 135 s";
  std::vector<e2e::TracedCall> calls = e2e::TracedCalls(saver);
  ASSERT_FALSE(calls.empty());
  ASSERT_EQ(calls.front().function, "SetTimer") << "the first traced call is not the timer's";
  EXPECT_EQ(e2e::Count(calls, "SetTimer"), 1);
  // SetTimer(window, 1, 1000 ms, no callback)
  EXPECT_TRUE(std::regex_match(calls.front().arguments,
                               std::regex("[0-9a-f]{8},00000001,000003e8,00000000")))
      << calls.front().arguments;

  int ticksBefore = 0;
  const e2e::TracedCall* request = nullptr;
  for (const e2e::TracedCall& c : calls) {
    if (c.function == "SetSystemPowerState") {
      request = &c;
      break;
    }
    ticksBefore += c.function == "InvalidateRect" ? 1 : 0;
  }
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(ticksBefore, 120) << "ticks that repainted before the request (the request belongs "
                                 "to tick 121, which repaints after it)";
  EXPECT_EQ(request->arguments, "00000000,00000001") << "hibernate (not suspend), forced";
  double fromTimer = (request->tick - calls.front().tick) / 1000.0;
  double fromWindow = (request->tick - window.tick) / 1000.0;
  std::printf("hibernate request: %.2f s after the timer was set, %.2f s after the window "
              "appeared, after %d ticks\n",
              fromTimer, fromWindow, ticksBefore);
  EXPECT_GE(fromWindow, 119.5);
  EXPECT_LE(fromWindow, 126.0);

  // The later ticks go on repainting and make no request; the window stays and shows 0, with
  // nothing under it.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  calls = e2e::TracedCalls(saver);
  EXPECT_EQ(e2e::Count(calls, "SetSystemPowerState"), 1);
  EXPECT_GE(e2e::Count(calls, "InvalidateRect"), ticksBefore + 3);
  ASSERT_TRUE(saver.Running()) << "the saver ended after the request";
  e2e::Image shot = e2e::Screenshot("hibernate-after");
  EXPECT_EQ(e2e::ReadCount(shot), 0) << shot.path;
  const e2e::TextBitmap& zero = e2e::CountdownLines()[0];
  int lit = 0;
  for (int y = zero.height; y < 3 * zero.height && y < shot.height; ++y)
    for (int x = 0; x < 400 && x < shot.width; ++x) lit += shot.Lit(x, y) ? 1 : 0;
  EXPECT_EQ(lit, 0) << "something is drawn under the count line: " << shot.path;

  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(saver.Wait(10000));
  EXPECT_EQ(saver.ExitCode(), 0u);
}

}  // namespace
