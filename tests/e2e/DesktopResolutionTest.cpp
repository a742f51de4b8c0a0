// The screen's resolution changes while the full-screen saver runs, in Wine's virtual desktop,
// whose size a program may change: from 800 x 600 to 1024 x 768, the size of the X screen. The
// desktop is green, so that a strip that the saver leaves uncovered shows. Afterwards the window
// is the new screen, every pixel but the count's is black, and the saver still runs, until a move
// of 50 px seconds later ends it with 0.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"

namespace {

bool RegAdd(const std::string& key, const std::string& value, const std::string& data) {
  return e2e::Run({"wine", "reg", "add", key, "/v", value, "/d", data, "/f"}).status == 0;
}

TEST(DesktopResolution, TheSaverTakesTheNewSizeAndRunsOn) {
  // Each program of the test runs in the virtual desktop "Dormalux", which starts green.
  for (const char* program : {"launcher.exe", "Dormalux.scr", "probe.exe"})
    ASSERT_TRUE(RegAdd(std::string("HKCU\\Software\\Wine\\AppDefaults\\") + program + "\\Explorer",
                       "Desktop", "Dormalux"));
  ASSERT_TRUE(RegAdd("HKCU\\Software\\Wine\\Explorer\\Desktops", "Dormalux", "800x600"));
  ASSERT_TRUE(RegAdd("HKCU\\Control Panel\\Colors", "Background", "0 128 0"));
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  e2e::Background saver = e2e::Start({"/s"});
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);
  ASSERT_EQ(window.right, 800) << "the desktop's size before the change";
  ASSERT_EQ(window.bottom, 600);
  std::optional<int> first = e2e::WaitForCount("before");
  ASSERT_TRUE(first) << "no count before the change";

  e2e::CommandResult change = e2e::Probe({"display", "1024", "768"});
  ASSERT_EQ(change.status, 0) << "the resolution change was refused: " << change.out;
  const auto changed = std::chrono::steady_clock::now();

  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        e2e::WindowInfo now = e2e::DescribeWindow(window.hwnd);
        return now.left == 0 && now.top == 0 && now.right == 1024 && now.bottom == 768;
      },
      10000, 200))
      << "the window is not the new screen";
  std::optional<int> count;
  EXPECT_TRUE(e2e::WaitUntil([&] {
    count = e2e::ReadCount(e2e::Screenshot("after"));
    return count && *count < *first;
  }, 10000, 300)) << "no count going down after the change";
  ASSERT_TRUE(saver.Running()) << "the saver ended at the change";
  e2e::Image shot = e2e::Screenshot("covered");
  ASSERT_EQ(shot.width, 1024) << "screenshot failed";
  std::optional<int> shown = e2e::ReadCount(shot);
  ASSERT_TRUE(shown) << "no count line in " << shot.path;
  const e2e::TextBitmap& line = e2e::CountdownLines()[static_cast<size_t>(*shown)];
  EXPECT_EQ(e2e::NonBlackOutside(shot, 0, 0, line.width, line.height), 0)
      << "pixels outside the line that are not black: " << shot.path;

  // The person's first move, seconds after the change, is measured as any other.
  std::this_thread::sleep_until(changed + std::chrono::seconds(3));
  ASSERT_TRUE(e2e::MoveBy(50, 0));
  EXPECT_TRUE(saver.Wait(5000)) << "a move of 50 px, 3 s after the change, did not end the saver";
  ASSERT_TRUE(e2e::InputUntilEnded(saver, [] { return e2e::Key("space"); }));
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

}  // namespace
