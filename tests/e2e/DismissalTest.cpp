// e2e-timeout: 300
// What ends a running full-screen saver, through real X input: a key, a mouse button, the wheel,
// or the mouse drifting more than 4 pixels (horizontal plus vertical) from where it was when the
// saver started; and the power broadcasts, posted to the running saver as the system sends them,
// of which only the battery's own reports leave it up.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/e2e/harness/Harness.h"

namespace {

struct InputCase {
  const char* name;
  const char* what;
  std::function<bool()> act;
  bool ends;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.what; }

// WM_POWERBROADCAST with this wParam, posted to the running saver's window.
bool PostPowerBroadcast(unsigned wParam) {
  e2e::WindowInfo saver = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle, 0);
  return saver.found &&
         e2e::Probe({"post", std::to_string(saver.hwnd), "0x218", std::to_string(wParam), "0"}).status == 0;
}

// A saver that a failed case left running would refuse the next one's start.
void EndLeftoverSaver() { e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle); }

class Dismissal : public ::testing::TestWithParam<InputCase> {
protected:
  void TearDown() override { EndLeftoverSaver(); }
};

class Drift : public ::testing::Test {
protected:
  void TearDown() override { EndLeftoverSaver(); }
};

TEST_P(Dismissal, InputEndsTheSaverOrNot) {
  const InputCase& c = GetParam();
  e2e::Background saver = e2e::Start({"/s"});
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found);
  // Give the window its activation and first paints before the input comes.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(saver.Running()) << "the saver ended with no input";

  ASSERT_TRUE(c.act()) << c.what << ": xdotool or probe failed";
  if (c.ends) {
    ASSERT_TRUE(saver.Wait(5000)) << c.what << " did not end the saver";
    EXPECT_EQ(saver.ExitCode(), 0u) << c.what;
  } else {
    EXPECT_FALSE(saver.Wait(2500)) << c.what << " ended the saver";
    ASSERT_TRUE(e2e::Key("Escape"));
    ASSERT_TRUE(saver.Wait(5000));
    EXPECT_EQ(saver.ExitCode(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Input, Dismissal,
    ::testing::Values(
        InputCase{"Space", "a key press", [] { return e2e::Key("space"); }, true},
        InputCase{"Letter", "a letter key", [] { return e2e::Key("a"); }, true},
        InputCase{"LeftButton", "the left button", [] { return e2e::Click(1); }, true},
        InputCase{"RightButton", "the right button", [] { return e2e::Click(3); }, true},
        InputCase{"MiddleButton", "the middle button", [] { return e2e::Click(2); }, true},
        InputCase{"WheelUp", "the wheel rolled up", [] { return e2e::Click(4); }, true},
        InputCase{"WheelDown", "the wheel rolled down", [] { return e2e::Click(5); }, true},
        InputCase{"WheelLeft", "the wheel tilted left", [] { return e2e::Click(6); }, true},
        InputCase{"WheelRight", "the wheel tilted right", [] { return e2e::Click(7); }, true},
        InputCase{"BackButton", "the back thumb button", [] { return e2e::Click(8); }, true},
        InputCase{"ForwardButton", "the forward thumb button", [] { return e2e::Click(9); }, true},
        InputCase{"PowerStatusChange", "a battery status report (PBT_APMPOWERSTATUSCHANGE)",
                  [] { return PostPowerBroadcast(0xA); }, false},
        InputCase{"BatteryLow", "a low battery report (PBT_APMBATTERYLOW)",
                  [] { return PostPowerBroadcast(9); }, false},
        InputCase{"Suspend", "a suspend notice (PBT_APMSUSPEND)", [] { return PostPowerBroadcast(4); }, true},
        InputCase{"ResumeSuspend", "a resume notice (PBT_APMRESUMESUSPEND)",
                  [] { return PostPowerBroadcast(7); }, true},
        InputCase{"ResumeAutomatic", "a wake-up notice (PBT_APMRESUMEAUTOMATIC)",
                  [] { return PostPowerBroadcast(0x12); }, true},
        InputCase{"Drift5", "a drift of 5 pixels", [] { return e2e::MoveBy(5, 0); }, true},
        InputCase{"Drift3Down2Left", "a drift of 3 down and 2 left",
                  [] { return e2e::MoveBy(-2, 3); }, true},
        InputCase{"Drift3", "a drift of 3 pixels", [] { return e2e::MoveBy(3, 0); }, false},
        InputCase{"Drift2Right2Up", "a drift of 2 right and 2 up",
                  [] { return e2e::MoveBy(2, -2); }, false}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

// Small moves add up: the distance is measured from where the pointer was when the saver started,
// not from the last move.
TEST_F(Drift, SmallDriftsAddUp) {
  e2e::Background saver = e2e::Start({"/s"});
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(e2e::MoveBy(3, 0));
  ASSERT_FALSE(saver.Wait(2000)) << "a drift of 3 pixels ended the saver";
  ASSERT_TRUE(e2e::MoveBy(2, 0));
  ASSERT_TRUE(saver.Wait(5000)) << "two drifts of 3 and 2 pixels did not end the saver";
  EXPECT_EQ(saver.ExitCode(), 0u);
}

}  // namespace
