// e2e-timeout: 240
// The preview (/p or /l and a window number): the saver runs as a child of a window that another
// process made, as the Display control panel does, ignores input, and ends with its parent.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "tests/e2e/harness/Harness.h"

namespace {

struct PreviewCase {
  const char* name;
  std::string before, after;  // the tail is before + the parent's number + after
  int width, height;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class Preview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, RunsAsAChildOfTheParentUntilTheParentGoes) {
  const PreviewCase& c = GetParam();
  e2e::ParentWindow parent(c.width, c.height);
  ASSERT_NE(parent.hwnd(), 0u) << "probe could not make a parent window";
  e2e::Background saver = e2e::Start({c.before + std::to_string(parent.hwnd()) + c.after});

  e2e::WindowInfo child = e2e::FindWindow(e2e::kSaverClass, e2e::kPreviewTitle, 20000, parent.hwnd());
  ASSERT_TRUE(child.found) << "no preview window in the parent";
  EXPECT_EQ(child.className, e2e::kSaverClass);
  EXPECT_EQ(child.title, e2e::kPreviewTitle);
  EXPECT_EQ(child.parent, parent.hwnd());
  EXPECT_EQ(child.style & 0xFFFF0000u, 0x52000000u)
      << std::hex << child.style << ": child, visible, clipping children";
  EXPECT_FALSE(child.topmost);
  EXPECT_EQ(child.clientWidth, c.width);
  EXPECT_EQ(child.clientHeight, c.height);
  EXPECT_NE(child.pid, 0u);
  // The full-screen saver's window is not there.
  EXPECT_FALSE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle, 0).found);

  // Keys, clicks on the preview and drifts of the mouse do not end it.
  ASSERT_TRUE(e2e::MoveTo(child.left + 10, child.top + 10));
  ASSERT_TRUE(e2e::Click(1));
  ASSERT_TRUE(e2e::Click(3));
  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(e2e::MoveBy(30, 20));
  EXPECT_FALSE(saver.Wait(2500)) << "input ended the preview";
  EXPECT_TRUE(e2e::DescribeWindow(child.hwnd).found);

  ASSERT_TRUE(parent.Destroy()) << "the parent window did not go";
  ASSERT_TRUE(saver.Wait(10000)) << "the preview outlived its parent";
  EXPECT_EQ(saver.ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, Preview,
    ::testing::Values(PreviewCase{"SlashPSpace", "/p ", "", 200, 150},
                      PreviewCase{"NoSpace", "/p", "", 152, 112},
                      PreviewCase{"LetterL", "/l ", "", 400, 300},
                      PreviewCase{"MinusAndSpaces", "-P   ", " trailing words", 320, 240}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return info.param.name; });

TEST(PreviewOfAWindowThatHasGone, ExitsMinusOne) {
  uint32_t hwnd = 0;
  {
    e2e::ParentWindow parent(200, 150);
    ASSERT_NE(parent.hwnd(), 0u);
    hwnd = parent.hwnd();
    ASSERT_TRUE(parent.Destroy());
  }
  EXPECT_EQ(e2e::RunSaver({"/p", std::to_string(hwnd)}), 0xFFFFFFFFu);
}

}  // namespace
