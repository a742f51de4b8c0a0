// e2e-timeout: 300
// The one hibernate request, seen in Wine's own relay trace of the saver: exactly one call of
// SetSystemPowerState (hibernate, forced), about 121 seconds after the window appeared, none before
// and none after. Wine answers it with success, so the saver stays up showing 0 and no failure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Countdown.h"
#include "tests/e2e/harness/Harness.h"

namespace {

struct PowerCall {
  uint32_t tick;  // Wine's tick count in the trace line's timestamp
  std::string arguments;
};

std::vector<PowerCall> PowerCalls(e2e::Background& saver) {
  static const std::regex call(
      R"(^ *([0-9]+)\.([0-9]{3}):[0-9a-f]+:Call KERNEL32\.SetSystemPowerState\(([^)]*)\))");
  std::vector<PowerCall> calls;
  for (const auto& line : saver.ErrLines()) {
    std::smatch match;
    if (std::regex_search(line.text, match, call))
      calls.push_back({static_cast<uint32_t>(std::stoul(match[1]) * 1000 + std::stoul(match[2])),
                       match[3]});
  }
  return calls;
}

TEST(Hibernate, RequestedOnceAbout121SecondsAfterTheWindowAppeared) {
  // Trace only the power call (and Wine's few module notes), with Wine's tick count on each line.
  ASSERT_EQ(e2e::Run({"wine", "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude",
                      "/t", "REG_SZ", "/d", "kernel32.SetSystemPowerState", "/f"})
                .status,
            0);
  e2e::Background saver = e2e::Start({"/s"}, {{"WINEDEBUG", "+relay,+timestamp"}});
  e2e::WindowInfo window = e2e::FindWindow("WindowsScreenSaverClass", "Screen Saver");
  ASSERT_TRUE(window.found);
  const uint32_t appeared = window.tick;

  // Nothing until shortly before the 121st tick.
  std::this_thread::sleep_for(std::chrono::seconds(110) -
                              (std::chrono::steady_clock::now() - window.seen));
  ASSERT_TRUE(saver.Running()) << "the saver ended by itself";
  EXPECT_TRUE(PowerCalls(saver).empty()) << "the request came before its time";
  std::optional<int> shown = e2e::ReadCount(e2e::Screenshot("hibernate-110s"));
  EXPECT_TRUE(shown && *shown >= 8 && *shown <= 12) << "count at 110 s: " << shown.value_or(-1);

  ASSERT_TRUE(e2e::WaitUntil([&] { return !PowerCalls(saver).empty(); }, 25000, 100))
      << "no hibernate request within 135 s";
  PowerCall first = PowerCalls(saver).front();
  double after = (first.tick - appeared) / 1000.0;
  std::printf("the hibernate request came %.2f s after the window appeared\n", after);
  EXPECT_NEAR(after, 121.0, 2.5) << "the request came " << after << " s after the window appeared";
  EXPECT_EQ(first.arguments, "00000000,00000001") << "hibernate (not suspend), forced";

  // The later ticks make no request; the window stays and shows 0 without a failure line.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_EQ(PowerCalls(saver).size(), 1u);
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
