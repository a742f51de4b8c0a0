// What the end-to-end tests that run each case on both families share: the fixture that sets the
// family up, and how the running full-screen saver must stand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Win9x.h"

namespace e2e {

// For TEST_P over std::tuple<bool, Case>, whose first element is true for the 9x family: the
// prefix then reports Windows 98, with the test provider installed and the password in force.
// The prefix reports the NT family until the first 9x case sets Windows 98: instantiate the NT
// cases first. No saver is left behind.
template <typename Case>
class BothFamilies : public ::testing::TestWithParam<std::tuple<bool, Case>> {
protected:
  void SetUp() override {
    win9x_ = std::get<0>(this->GetParam());
    if (win9x_) {
      ASSERT_TRUE(win9x::ReportWin98(true));
      ASSERT_TRUE(win9x::UsePassword(1));
      ASSERT_TRUE(win9x::Install("password.cpl", win9x::System32() + "/password.cpl"));
      win9x::ClearLog();
    }
  }
  void TearDown() override { KillWindowOwner(kSaverClass, kSaverTitle); }
  const Case& TestCase() const { return std::get<1>(this->GetParam()); }
  bool win9x_ = false;
};

// The cases' names for INSTANTIATE_TEST_SUITE_P: the family, then the case's own name.
template <typename Case>
std::string FamilyAndName(const ::testing::TestParamInfo<std::tuple<bool, Case>>& info) {
  return std::string(std::get<0>(info.param) ? "Win9x" : "NT") + std::get<1>(info.param).name;
}

// The full-screen saver as it must stand: the whole screen, topmost, visible, neither minimized
// nor maximized.
inline void ExpectFullScreen(const WindowInfo& window) {
  const uint32_t kMinimized = 0x20000000, kMaximized = 0x01000000;  // WS_MINIMIZE, WS_MAXIMIZE
  ASSERT_TRUE(window.found) << "the saver window has gone";
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(window.right, window.screenWidth);
  EXPECT_EQ(window.bottom, window.screenHeight);
  EXPECT_TRUE(window.topmost);
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.style & (kMinimized | kMaximized), 0u) << std::hex << window.style;
}

// The saver window as it was made (MADE, seen when it came up), DIALOG the password dialog or
// none: the whole screen, topmost, visible; its style and extended style exactly as made, but for
// the disabling that its own dialog brings; no region, no parent, no owner; and no visible window
// above it but that dialog.
inline void ExpectAsMade(const WindowInfo& window, const WindowInfo& made, const WindowInfo& dialog) {
  const uint32_t kDisabled = 0x08000000;  // WS_DISABLED
  ExpectFullScreen(window);
  EXPECT_EQ(window.style & ~(dialog.found ? kDisabled : 0u), made.style) << std::hex << window.style;
  EXPECT_EQ(window.exStyle, made.exStyle) << std::hex << window.exStyle;
  EXPECT_EQ(window.region, 0) << "a window region";
  EXPECT_EQ(window.parent, 0u);
  EXPECT_EQ(window.owner, 0u);
  for (uint32_t above : window.above)
    EXPECT_TRUE(dialog.found && above == dialog.hwnd) << "window " << above << " is above the saver";
}

// The end that a person gives the running saver after another program's change: on the 9x
// family a click, which must ask for the password and reach no other program (CLICKED tells
// whether one did), STANDING checking the window while the dialog is up, then Return; on the NT
// family a key. Either way the saver must end with 0.
inline void EndAsAPersonWould(bool isWin9x, Background& saver, const std::function<bool()>& clicked,
                              const std::function<void(const WindowInfo& dialog)>& standing) {
  if (isWin9x) {
    ASSERT_TRUE(Click(1));
    WindowInfo dialog = FindWindow("#32770", win9x::kDialogTitle, 10000);
    ASSERT_TRUE(dialog.found) << "the click did not ask for the password";
    EXPECT_FALSE(clicked()) << "the click reached another program";
    standing(dialog);
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(saver.Wait(10000)) << "the granted password did not end the saver";
  } else {
    ASSERT_TRUE(InputUntilEnded(saver, [] { return Key("space"); }));
  }
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

// Points of the shot that are neither black nor part of the count's line at the corner nor inside
// the password dialog (DIALOG, or none).
inline int Uncovered(const Image& shot, const WindowInfo& dialog) {
  const TextBitmap& line = CountdownLines()[120];
  int count = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      bool inLine = x < line.width && y < line.height;
      bool inDialog = dialog.found && x >= dialog.left && x < dialog.right && y >= dialog.top && y < dialog.bottom;
      if (!inLine && !inDialog && !shot.Black(x, y)) ++count;
    }
  return count;
}

}  // namespace e2e
