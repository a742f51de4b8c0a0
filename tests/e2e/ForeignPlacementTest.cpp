// e2e-timeout: 900
// e2e-environment: WINENV_WHITE_ROOT=1
// Another program places the running full-screen saver with the calls that any program may make on
// any top-level window, none of which passes through a system command: ShowWindow and
// ShowWindowAsync in their minimizing and hiding forms, SetWindowPos off the screen, to one pixel,
// to the bottom, out of the topmost band, hidden and without asking first, MoveWindow,
// SetWindowLong on the style and the extended style, and CloseWindow. On a white root, so that any
// point left uncovered shows: afterwards the window is the virtual screen, topmost and visible,
// and every pixel but the count's is black. On the 9x family, with the password in force, a click
// then asks for the password and reaches no other window; on the NT family the saver still runs
// and a key ends it, or it has ended by its own rules, with 0.
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Families.h"

namespace {

const uint32_t kFullScreenStyle = 0x96000000;  // as the saver makes its window

struct Placement {
  const char* name;
  std::vector<std::string> args;  // probe.exe's, with "W" for the saver window's handle
  int pushes = 1;                 // made again once the saver has put the last one back
};

const Placement kPlacements[] = {
    {"ShowHide", {"show", "W", "SW_HIDE"}},
    {"ShowMinimized", {"show", "W", "SW_SHOWMINIMIZED"}},
    {"ShowMaximized", {"show", "W", "SW_SHOWMAXIMIZED"}},
    {"ShowMinimize", {"show", "W", "SW_MINIMIZE"}},
    {"ShowMinNoActive", {"show", "W", "SW_SHOWMINNOACTIVE"}},
    {"ShowForceMinimize", {"show", "W", "SW_FORCEMINIMIZE"}},
    {"AsyncMinimize", {"show", "async", "W", "SW_MINIMIZE"}},
    {"AsyncHide", {"show", "async", "W", "SW_HIDE"}},
    {"PosOffTheScreen",
     {"setpos", "W", "0", "5000", "5000", "0", "0", "SWP_NOSIZE|SWP_NOZORDER|SWP_NOACTIVATE"}},
    {"PosOnePixel", {"setpos", "W", "0", "0", "0", "1", "1", "SWP_NOMOVE|SWP_NOZORDER|SWP_NOACTIVATE"}},
    {"PosBottom", {"setpos", "W", "bottom", "0", "0", "0", "0", "SWP_NOSIZE|SWP_NOMOVE|SWP_NOACTIVATE"}},
    {"PosNotTopmost",
     {"setpos", "W", "notopmost", "0", "0", "0", "0", "SWP_NOSIZE|SWP_NOMOVE|SWP_NOACTIVATE"}},
    {"PosHide",
     {"setpos", "W", "0", "0", "0", "0", "0", "SWP_NOSIZE|SWP_NOMOVE|SWP_NOZORDER|SWP_NOACTIVATE|SWP_HIDEWINDOW"}},
    {"PosMovedWithoutAsking",
     {"setpos", "W", "0", "300", "300", "10", "10", "SWP_NOZORDER|SWP_NOACTIVATE|SWP_NOSENDCHANGING"}},
    {"PosHiddenWithoutAsking",
     {"setpos", "W", "0", "0", "0", "0", "0",
      "SWP_NOSIZE|SWP_NOMOVE|SWP_NOZORDER|SWP_NOACTIVATE|SWP_HIDEWINDOW|SWP_NOSENDCHANGING"}},
    {"PosShorterWithoutAsking",
     {"setpos", "W", "0", "0", "0", "1024", "700", "SWP_NOMOVE|SWP_NOZORDER|SWP_NOACTIVATE|SWP_NOSENDCHANGING"}},
    // Put back rather than corrected, twice: the put-back must leave the guard on for the next.
    {"PosMovedWithoutAskingTwice",
     {"setpos", "W", "0", "300", "300", "10", "10", "SWP_NOZORDER|SWP_NOACTIVATE|SWP_NOSENDCHANGING"}, 2},
    {"Move", {"move", "W", "100", "100", "50", "50"}},
    {"StyleNotVisible", {"setlong", "W", "style", "WS_POPUP|WS_CLIPSIBLINGS|WS_CLIPCHILDREN"}},
    {"StyleMinimized",
     {"setlong", "W", "style", "WS_POPUP|WS_VISIBLE|WS_MINIMIZE|WS_CLIPSIBLINGS|WS_CLIPCHILDREN"}},
    {"ExStyleNotTopmost", {"setlong", "W", "exstyle", "0"}},
    {"CloseWindow", {"closewindow", "W"}},
};

void PrintTo(const Placement& placement, std::ostream* os) { *os << placement.name; }

class ForeignPlacement : public e2e::BothFamilies<Placement> {};

TEST_P(ForeignPlacement, LeavesTheSaverCoveringTheScreen) {
  const Placement& placement = TestCase();
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  // The window of a program that a click must not reach, and the pointer over it.
  e2e::ParentWindow other(400, 300);
  ASSERT_NE(other.hwnd(), 0u) << "probe.exe made no window";
  ASSERT_TRUE(e2e::MoveTo(300, 300));
  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  e2e::WindowInfo window = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(window.found);
  ASSERT_EQ(window.style, kFullScreenStyle);

  std::vector<std::string> args = placement.args;
  for (std::string& arg : args)
    if (arg == "W") arg = std::to_string(window.hwnd);
  for (int push = 1; push <= placement.pushes; ++push) {
    ASSERT_EQ(e2e::Probe(args).status, 0) << "the call failed";
    // A tick is taken only when no posted message waits: once the count has gone down, what the
    // call set off has been handled, the saver's put-back among it. The first count is the one
    // that shows first: right after a hide, none may show yet.
    std::optional<int> placed;
    bool counted = e2e::WaitUntil(
        [&] {
          std::optional<int> now = e2e::ReadCount(e2e::Screenshot("handled"));
          if (!placed) placed = now;
          return (placed && now && *now < *placed) || !saver.Running();
        },
        10000, 200);
    if (!win9x_ && !saver.Running()) {
      // The call took the activation away, and the saver ended by its rule for that.
      EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
      return;
    }
    ASSERT_TRUE(counted && placed) << "the count stopped or left the screen after push " << push;
    ASSERT_TRUE(saver.Running());
    e2e::ExpectFullScreen(e2e::DescribeWindow(window.hwnd));
  }
  e2e::WindowInfo dialog = e2e::FindWindow("#32770", win9x::kDialogTitle, win9x_ ? 500 : 0);
  e2e::Image shot = e2e::Screenshot("covered");
  ASSERT_GT(shot.width, 0) << "screenshot failed";
  EXPECT_EQ(e2e::Uncovered(shot, dialog), 0) << "points not covered by the saver: " << shot.path;

  e2e::EndAsAPersonWould(
      win9x_, saver, [&] { return other.Out().find("click") != std::string::npos; },
      [&](const e2e::WindowInfo&) { e2e::ExpectFullScreen(e2e::DescribeWindow(window.hwnd)); });
}

INSTANTIATE_TEST_SUITE_P(Families, ForeignPlacement,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(kPlacements)),
                         e2e::FamilyAndName<Placement>);

}  // namespace
