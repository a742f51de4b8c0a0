// The full-screen saver on the monitors of one layout (WINENV_MONITORS; tests/e2e/CMakeLists.txt
// runs this program once for each): its window covers the virtual screen, every monitor is black,
// and the countdown starts at the primary monitor's top-left corner, where the user looks,
// wherever the virtual screen's corner lies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"
#include "tests/e2e/harness/Monitors.h"

namespace {

using e2e::Rect;

TEST(MonitorLayout, CountdownAtThePrimaryMonitorsCornerOverABlackVirtualScreen) {
  std::vector<Rect> monitors = e2e::ParseMonitors(std::getenv("WINENV_MONITORS"));
  ASSERT_FALSE(monitors.empty()) << "no layout in WINENV_MONITORS";
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  // Windows puts the primary monitor's corner at (0, 0): X coordinates less the primary's corner.
  const Rect& primary = monitors[0];
  const Rect virtualScreen = e2e::Bounds(monitors);

  e2e::Background saver = e2e::Start({"/s"});
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found) << "no window of class " << e2e::kSaverClass << " titled " << e2e::kSaverTitle;
  // The system's screen is the primary monitor: Wine has the layout.
  EXPECT_EQ(window.screenWidth, primary.right - primary.left);
  EXPECT_EQ(window.screenHeight, primary.bottom - primary.top);
  EXPECT_EQ(window.left, virtualScreen.left - primary.left);
  EXPECT_EQ(window.top, virtualScreen.top - primary.top);
  EXPECT_EQ(window.right, virtualScreen.right - primary.left);
  EXPECT_EQ(window.bottom, virtualScreen.bottom - primary.top);
  EXPECT_TRUE(window.topmost);

  // The shot is the whole X screen, the virtual screen's pixels from its corner.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  e2e::Image shot = e2e::Screenshot("layout");
  ASSERT_GT(shot.width, 0) << "screenshot failed";
  EXPECT_EQ(shot.width, virtualScreen.right - virtualScreen.left);
  EXPECT_EQ(shot.height, virtualScreen.bottom - virtualScreen.top);
  const int x = primary.left - virtualScreen.left, y = primary.top - virtualScreen.top;
  std::optional<int> count = e2e::ReadCount(shot, x, y);
  ASSERT_TRUE(count) << "no countdown line in white on black at the primary monitor's corner ("
                     << x << ", " << y << " in " << shot.path << ")";
  EXPECT_LE(*count, 120);
  EXPECT_GE(*count, 110) << "the count starts at 120, one tick a second";

  const e2e::TextBitmap& line = e2e::CountdownLines()[static_cast<size_t>(*count)];
  EXPECT_EQ(e2e::NonBlackOutside(shot, x, y, line.width, line.height), 0)
      << "pixels outside the line that are not black: " << shot.path;

  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(saver.Wait(10000)) << "a key press did not end the saver";
  EXPECT_EQ(saver.ExitCode(), 0u);
}

}  // namespace
