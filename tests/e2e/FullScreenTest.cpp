// The full-screen saver (/s) as a person sees it: a black topmost window over the whole display,
// one white line at the top-left that counts down once a second.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"

namespace {

// Starts the saver, finds its window and checks the style and bounds, then judges the picture from
// two screenshots and ends the saver with a key. The ASSERT checks guard values that later steps
// depend on, while the EXPECT checks let the run go on. The saver must stay up until the second
// shot, so the key press comes last.
TEST(FullScreen, CoversTheDisplayTopmostAndCountsDown) {
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  e2e::Background saver = e2e::Start({"/s"});
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found) << "no window of class " << e2e::kSaverClass << " titled " << e2e::kSaverTitle;

  EXPECT_EQ(window.className, e2e::kSaverClass);
  EXPECT_EQ(window.title, e2e::kSaverTitle);
  EXPECT_TRUE(window.topmost);
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.parent, 0u);
  // The mask drops the low 16 style bits. 0x96000000 is 0x80000000 + 0x10000000 + 0x04000000 +
  // 0x02000000.
  EXPECT_EQ(window.style & 0xFFFF0000u, 0x96000000u)
      << std::hex << window.style << ": popup, visible, clipping siblings and children";
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(window.right, window.screenWidth);
  EXPECT_EQ(window.bottom, window.screenHeight);
  // A client area as large as the window leaves no room for a border or caption.
  EXPECT_EQ(window.clientWidth, window.screenWidth);
  EXPECT_EQ(window.clientHeight, window.screenHeight);

  // Let the first paints land, then read the count twice, a few seconds apart.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  e2e::Image first = e2e::Screenshot("fullscreen-first");
  ASSERT_GT(first.width, 0) << "screenshot failed";
  auto firstAt = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  e2e::Image second = e2e::Screenshot("fullscreen-second");
  ASSERT_GT(second.width, 0) << "screenshot failed";
  // Measured rather than taken as 4, because the second screenshot takes time too.
  double apart = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstAt).count();

  EXPECT_EQ(first.width, window.screenWidth);
  EXPECT_EQ(first.height, window.screenHeight);
  std::optional<int> before = e2e::ReadCount(first);
  std::optional<int> after = e2e::ReadCount(second);
  ASSERT_TRUE(before) << "no countdown line in white on black at the top-left: " << first.path;
  ASSERT_TRUE(after) << "no countdown line in white on black at the top-left: " << second.path;
  EXPECT_LE(*before, 120);
  EXPECT_GE(*before, 110) << "the count starts at 120, one tick a second";
  EXPECT_LT(*after, *before) << "the count did not go down";
  // With 118 then 114 read 4.6 seconds apart, the difference is 0.6, within the tolerance of 2.
  EXPECT_NEAR(*before - *after, apart, 2.0) << "one tick a second";

  // The count is the index of its own rendered line, whose size bounds the area excused from being
  // black.
  const e2e::TextBitmap& line = e2e::CountdownLines()[static_cast<size_t>(*after)];
  EXPECT_EQ(e2e::NonBlackOutside(second, 0, 0, line.width, line.height), 0)
      << "the rest of the display is not black: " << second.path;

  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(saver.Wait(10000)) << "a key press did not end the saver";
  EXPECT_EQ(saver.ExitCode(), 0u);
}

}  // namespace
