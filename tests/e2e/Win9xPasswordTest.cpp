// e2e-timeout: 240
// The 9x family with the screen-saver password in force: the provider's dialog, nested in the
// saver's close, decides whether the saver may end.
#include <chrono>
#include <optional>
#include <thread>

#include "tests/e2e/harness/Win9x.h"

namespace {

using namespace std::chrono_literals;

class Win9xPasswordTest : public win9x::SaverTest<1> {};

// The count that the saver's line shows in a shot: the one whose text matches best.
int CountShown(const e2e::Image& shot) {
  static std::vector<e2e::TextBitmap> texts;
  if (texts.empty()) {
    std::vector<std::string> lines;
    for (int n = 60; n <= 120; ++n) lines.push_back("Hibernating in " + std::to_string(n) + " seconds...  ");
    texts = e2e::RenderText(lines);
  }
  int best = -1, bestMismatch = 1 << 30;
  for (size_t i = 0; i < texts.size(); ++i) {
    int mismatch = e2e::TextMismatch(shot, 0, 0, texts[i]);
    if (mismatch < bestMismatch) bestMismatch = mismatch, best = 60 + static_cast<int>(i);
  }
  // A shot may catch a repaint under way; a few stray pixels still name the count.
  return bestMismatch <= 10 ? best : -1;
}

TEST_F(Win9xPasswordTest, KeyPressAsksRefusalKeepsTheSaverHoldsCloseThenGrantEnds) {
  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);
  EXPECT_EQ(win9x::SaverRunning(), 1) << "the system is told that a saver runs";

  ASSERT_TRUE(e2e::Key("space"));
  e2e::WindowInfo dialog = e2e::FindWindow("#32770", win9x::kDialogTitle, 10000);
  ASSERT_TRUE(dialog.found) << "a key press asks for the password";
  EXPECT_EQ(dialog.owner, window.hwnd);
  ASSERT_EQ(win9x::LinesWith("verify begin").size(), 1u);
  EXPECT_EQ(win9x::Field(win9x::LinesWith("verify begin")[0], "saver"), window.hwnd);

  // The countdown goes on behind the dialog.
  int before = CountShown(e2e::Screenshot("dialog-first"));
  std::this_thread::sleep_for(2500ms);
  int after = CountShown(e2e::Screenshot("dialog-later"));
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  EXPECT_LT(after, before);

  // From the moment the dialog is gone, closes come every 20 ms for a second.
  e2e::Background closes({"wine", win9x::HelperPath("win9xtool.exe"), "closes", win9x::kDialogTitle,
                          std::to_string(window.hwnd), "1000"});
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(e2e::Key("Escape"));
  ASSERT_TRUE(e2e::WaitUntil([] { return !win9x::LinesWith("verify end").empty(); }, 10000));
  EXPECT_EQ(win9x::Field(win9x::LinesWith("verify end")[0], "answer"), 0);

  e2e::WindowInfo again = e2e::FindWindow("#32770", win9x::kDialogTitle, 10000);
  ASSERT_TRUE(again.found) << "a close after the hold asks again\n" << win9x::LogText() << closes.Out();
  EXPECT_EQ(again.owner, window.hwnd);
  ASSERT_TRUE(closes.Wait(20000));
  EXPECT_TRUE(saver.Running()) << "a refusal keeps the saver up";
  EXPECT_TRUE(e2e::DescribeWindow(window.hwnd).found);

  std::vector<std::string> begins = win9x::LinesWith("verify begin");
  std::vector<std::string> ends = win9x::LinesWith("verify end");
  ASSERT_EQ(begins.size(), 2u) << "exactly one more dialog came from all those closes";
  long long refusedAt = win9x::Field(ends[0], "tick");
  long long askedAgainAt = win9x::Field(begins[1], "tick");
  long long firstClose = win9x::Printed(closes.Out(), "first");
  long long lastClose = win9x::Printed(closes.Out(), "last");
  // The closes must have started inside the hold for it to be put to the test at all.
  EXPECT_LT(firstClose, refusedAt + 200) << closes.Out();
  EXPECT_GT(lastClose, refusedAt + 200) << closes.Out();
  EXPECT_GE(askedAgainAt - refusedAt, 200) << "closes within 200 ms of the refusal show no dialog";

  ASSERT_TRUE(e2e::Key("Return"));
  ASSERT_TRUE(saver.Wait(10000)) << "a granted password ends the saver";
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
  ASSERT_EQ(win9x::LinesWith("verify end").size(), 2u);
  EXPECT_EQ(win9x::Field(win9x::LinesWith("verify end")[1], "answer"), 1);
  EXPECT_EQ(win9x::SaverRunning(), 0) << "the system is told that no saver runs";
}

TEST_F(Win9xPasswordTest, AutoplayQueryIsCancelledAndAsksForThePassword) {
  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);

  e2e::CommandResult answer = win9x::Tool({"autoplay", std::to_string(window.hwnd)});
  EXPECT_NE(answer.out.find("answer 1"), std::string::npos) << answer.out;
  e2e::WindowInfo dialog = e2e::FindWindow("#32770", win9x::kDialogTitle, 10000);
  ASSERT_TRUE(dialog.found) << "the autoplay query posts a close";
  ASSERT_TRUE(e2e::Key("Return"));
  ASSERT_TRUE(saver.Wait(10000));
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

}  // namespace
