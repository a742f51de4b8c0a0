// The monitors change while the full-screen saver runs (a laptop docked, a monitor plugged in or
// dropping off in its sleep): tests/e2e/CMakeLists.txt runs this program once for each change. The
// saver starts on the layout in WINENV_MONITORS; then another Wine program, whose Xinerama
// stand-in reports the layout in DISPLAY_CHANGE_MONITORS, sets the primary monitor's mode again,
// which makes Wine take the new layout and send WM_DISPLAYCHANGE to every window. Afterwards the
// window is the new virtual screen, the count is at the new primary monitor's corner, every other
// point of the virtual screen is black (the root is white, so an uncovered one shows), and the
// saver still runs, also when the system moved the cursor off a monitor that went; a move of the
// person's, seconds later, ends it with 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"
#include "tests/e2e/harness/Monitors.h"

namespace {

using e2e::Bounds;
using e2e::Covers;
using e2e::Rect;
using e2e::Text;

// The virtual screen in Windows' coordinates, where the primary monitor's corner is (0, 0).
Rect VirtualScreen(const std::vector<Rect>& monitors) { return Bounds(e2e::InWindows(monitors)); }

TEST(DisplayChange, TheSaverTakesTheNewVirtualScreenAndRunsOn) {
  const std::vector<Rect> before = e2e::ParseMonitors(std::getenv("WINENV_MONITORS"));
  const char* afterText = std::getenv("DISPLAY_CHANGE_MONITORS");
  const std::vector<Rect> after = e2e::ParseMonitors(afterText);
  ASSERT_FALSE(before.empty()) << "no layout in WINENV_MONITORS";
  ASSERT_FALSE(after.empty()) << "no layout in DISPLAY_CHANGE_MONITORS";
  // Wine puts the corner of the monitors' bounds at the X screen's corner.
  ASSERT_EQ(Bounds(before).left, 0);
  ASSERT_EQ(Bounds(before).top, 0);
  ASSERT_EQ(Bounds(after).left, 0);
  ASSERT_EQ(Bounds(after).top, 0);
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  const char* cursor = std::getenv("DISPLAY_CHANGE_CURSOR");
  int cursorX = 0, cursorY = 0;
  ASSERT_TRUE(cursor && std::sscanf(cursor, "%d,%d", &cursorX, &cursorY) == 2)
      << "no cursor position in DISPLAY_CHANGE_CURSOR";
  ASSERT_TRUE(e2e::MoveTo(cursorX, cursorY));

  e2e::Background saver = e2e::Start({"/s"});
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);
  ASSERT_TRUE(Covers(window, VirtualScreen(before))) << "before the change";
  std::optional<int> first;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    first = e2e::ReadCount(e2e::Screenshot("before"), before[0].left, before[0].top);
    return first.has_value();
  }, 10000, 300)) << "no count at the primary monitor's corner before the change";

  e2e::CommandResult change = e2e::Probe({"display"}, 60000, {{"WINENV_MONITORS", afterText}});
  ASSERT_EQ(change.status, 0) << "the display change was refused: " << change.out;
  const auto changed = std::chrono::steady_clock::now();

  const Rect virtualScreen = VirtualScreen(after);
  EXPECT_TRUE(e2e::WaitUntil([&] { return Covers(e2e::DescribeWindow(window.hwnd), virtualScreen); }, 10000, 200))
      << "the window is not the new virtual screen " << Text(virtualScreen);
  // Counted on after the change, at the new primary monitor's corner.
  const Rect& primary = after[0];
  std::optional<int> count;
  EXPECT_TRUE(e2e::WaitUntil([&] {
    count = e2e::ReadCount(e2e::Screenshot("after"), primary.left, primary.top);
    return count && *count < *first;
  }, 10000, 300)) << "no count going down at the new primary monitor's corner";
  ASSERT_TRUE(saver.Running()) << "the saver ended at the display change, with "
                               << (saver.ExitCode() ? std::to_string(*saver.ExitCode()) : "no code");

  e2e::WindowInfo now = e2e::DescribeWindow(window.hwnd);
  EXPECT_TRUE(now.topmost);
  EXPECT_TRUE(now.visible);
  e2e::Image shot = e2e::Screenshot("covered");
  ASSERT_GT(shot.width, 0) << "screenshot failed";
  std::optional<int> shown = e2e::ReadCount(shot, primary.left, primary.top);
  ASSERT_TRUE(shown) << "no count line at the new primary monitor's corner in " << shot.path;
  const e2e::TextBitmap& line = e2e::CountdownLines()[static_cast<size_t>(*shown)];
  // Every point of the new virtual screen's bounds, but the line's, is black.
  const Rect bounds = Bounds(after);
  int uncovered = 0;
  for (int y = bounds.top; y < bounds.bottom && y < shot.height; ++y)
    for (int x = bounds.left; x < bounds.right && x < shot.width; ++x) {
      bool inLine = x >= primary.left && x < primary.left + line.width && y >= primary.top &&
                    y < primary.top + line.height;
      if (!inLine && !shot.Black(x, y)) ++uncovered;
    }
  EXPECT_EQ(uncovered, 0) << "points of the virtual screen that are not black: " << shot.path;

  // The saver's own placement at the change leaves its guard on: another program's push is put
  // back to the new screen.
  ASSERT_EQ(e2e::Probe({"setpos", std::to_string(window.hwnd), "0", "0", "0", "1", "1",
                        "SWP_NOMOVE|SWP_NOZORDER|SWP_NOACTIVATE"}).status, 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return Covers(e2e::DescribeWindow(window.hwnd), virtualScreen); }, 3000, 200))
      << "a push after the change was not put back";

  // The person's first move, seconds after the change, is measured as any other: 50 px end the
  // saver. Xvfb tells Wine only of a pointer over one of its windows, which a change may have left
  // beside every monitor: the move then takes it onto the primary monitor, as the hand would.
  std::this_thread::sleep_until(changed + std::chrono::seconds(3));
  bool onMonitor = false;
  for (const Rect& m : after)
    onMonitor = onMonitor || (cursorX >= m.left && cursorX < m.right && cursorY >= m.top && cursorY < m.bottom);
  ASSERT_TRUE(onMonitor ? e2e::MoveBy(50, 0) : e2e::MoveTo(primary.left + 50, primary.top + 200));
  EXPECT_TRUE(saver.Wait(5000)) << "the person's first move, 3 s after the change, did not end the saver";
  ASSERT_TRUE(e2e::InputUntilEnded(saver, [&] { return e2e::Key("space"); }));
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

}  // namespace
