// The 9x family with no screen-saver password in force: a close goes ahead at once, and the
// system is never told that a saver runs.
#include "tests/e2e/harness/Win9x.h"

namespace {

// A provider is there, but the setting says no password.
class Win9xNoPasswordTest : public win9x::SaverTest<0> {};

TEST_F(Win9xNoPasswordTest, KeyPressEndsTheSaverAtOnceWithZero) {
  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found);
  EXPECT_EQ(win9x::SaverRunning(), 0);
  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(saver.Wait(10000));
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
  EXPECT_EQ(win9x::LogText(), "") << "no password dialog";
  EXPECT_EQ(win9x::SaverRunning(), 0);
}

TEST_F(Win9xNoPasswordTest, AutoplayQueryIsLetThroughAndEndsTheSaver) {
  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);
  e2e::CommandResult answer = win9x::Tool({"autoplay", std::to_string(window.hwnd)});
  EXPECT_NE(answer.out.find("answer 0"), std::string::npos) << answer.out;
  ASSERT_TRUE(saver.Wait(10000)) << "the autoplay query posts a close";
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
  EXPECT_EQ(win9x::LogText(), "");
}

}  // namespace
