// e2e-timeout: 180
// The 9x family with the password in force: another program comes forward while the password
// dialog is up (a chat window that pops up, say). Once the password has been refused, the keys a
// person types must reach the saver, which asks again, and never that program hidden behind it.
#include <chrono>
#include <optional>
#include <thread>

#include "tests/e2e/harness/Win9x.h"

namespace {

using namespace std::chrono_literals;

class Win9xRefusalForegroundTest : public win9x::SaverTest<1> {};

const uint32_t kCommand = 0x0111;  // WM_COMMAND
const uint32_t kCancel = 2;        // IDCANCEL: the dialog's Refuse button

TEST_F(Win9xRefusalForegroundTest, KeysAfterARefusalReachTheSaverNotAWindowThatCameForward) {
  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);
  ASSERT_TRUE(e2e::Key("space"));
  e2e::WindowInfo dialog = e2e::FindWindow("#32770", win9x::kDialogTitle, 10000);
  ASSERT_TRUE(dialog.found) << "a key press asks for the password";

  // Another program brings its window to the foreground while the dialog is up; the saver
  // ignores the loss of activation then, as it must.
  e2e::ParentWindow other(200, 100, true);
  ASSERT_NE(other.hwnd(), 0u) << "probe.exe made no window";
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::DescribeWindow(other.hwnd()).foreground; }, 10000))
      << "the other program's window did not come forward";
  EXPECT_TRUE(saver.Running());
  EXPECT_TRUE(e2e::DescribeWindow(dialog.hwnd).found) << "the dialog stays up";

  // Refused without a key, which would go to the other program: its button is pressed for it.
  ASSERT_EQ(e2e::Probe({"post", std::to_string(dialog.hwnd), std::to_string(kCommand),
                        std::to_string(kCancel), "0"})
                .status,
            0);
  ASSERT_TRUE(e2e::WaitUntil([] { return !win9x::LinesWith("verify end").empty(); }, 10000));
  EXPECT_EQ(win9x::Field(win9x::LinesWith("verify end")[0], "answer"), 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::DescribeWindow(window.hwnd).foreground; }, 10000))
      << "the saver did not take the foreground back after the refusal";

  // Past the 200 ms hold, a person types three keys.
  std::this_thread::sleep_for(500ms);
  for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(e2e::Key(key));
  e2e::WindowInfo again = e2e::FindWindow("#32770", win9x::kDialogTitle, 10000);
  EXPECT_TRUE(again.found) << "the keys did not ask for the password again\n" << win9x::LogText();
  EXPECT_EQ(win9x::LinesWith("verify begin").size(), 2u);
  EXPECT_EQ(other.Out().find("key "), std::string::npos)
      << "keys reached the window behind the saver:\n" << other.Out();
  EXPECT_TRUE(saver.Running());

  if (again.found) {
    ASSERT_TRUE(e2e::Key("Return"));
    ASSERT_TRUE(saver.Wait(10000)) << "a granted password ends the saver";
    EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
  }
}

}  // namespace
