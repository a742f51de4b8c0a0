// e2e-timeout: 900
// e2e-environment: WINENV_WHITE_ROOT=1
// Another program changes what any program may change of any top-level window beyond its place:
// its region, its frame styles (the frame then calculated again), its scroll bars, layering with
// clicks let through, its drawing, its enabling, its parent and its owner, and a topmost window
// shown once after it. On a white root, so that any point left uncovered shows: after a tick or
// two the window is again as it was made (the whole screen, topmost, first in the z-order, its
// styles, no region, parent or owner) and every pixel but the count's is black. On the 9x family,
// with the password in force, a click then asks for the password and reaches no other program; on
// the NT family the saver still runs and a key ends it, or it has ended by its own rules, with 0.
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Families.h"

namespace {

struct Change {
  const char* name;
  // probe.exe's, with "W" for the saver window's handle and "O" for the other program's window.
  std::vector<std::string> args;
  bool lasting = false;  // the probe makes a window and runs until the case ends
};

const Change kChanges[] = {
    {"RegionEmpty", {"region", "W", "empty"}},
    {"RegionStrip", {"region", "W", "strip"}},
    {"RegionHole", {"region", "W", "hole"}},
    {"FrameCaption", {"addstyle", "W", "style", "WS_CAPTION"}},
    {"FrameThick", {"addstyle", "W", "style", "WS_THICKFRAME"}},
    {"FrameBorder", {"addstyle", "W", "style", "WS_BORDER"}},
    {"FrameClientEdge", {"addstyle", "W", "exstyle", "WS_EX_CLIENTEDGE"}},
    {"FrameWindowEdge", {"addstyle", "W", "exstyle", "WS_EX_WINDOWEDGE|WS_EX_DLGMODALFRAME"}},
    {"FrameScrollStyles", {"addstyle", "W", "style", "WS_HSCROLL|WS_VSCROLL"}},
    {"ShowScrollBars", {"scrollbar", "W", "SB_BOTH"}},
    {"LayeredClearClickThrough", {"layered", "W", "0"}},
    {"LayeredBlackKeyClickThrough", {"layered", "W", "255", "0"}},
    {"RedrawOff", {"send", "W", "WM_SETREDRAW", "0", "0"}},
    {"Disabled", {"enable", "W", "0"}},
    {"ParentOther", {"setparent", "W", "O"}},
    {"ParentMessageOnly", {"setparent", "W", "message"}},
    {"Owner", {"setlong", "W", "owner", "O"}},
    {"TopmostShownOnce", {"parent", "400", "300", "topmost"}, true},
};

void PrintTo(const Change& change, std::ostream* os) { *os << change.name; }

class ForeignWindowState : public e2e::BothFamilies<Change> {};

TEST_P(ForeignWindowState, LeavesTheSaverAsItWasMade) {
  const Change& change = TestCase();
  ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  // The window of a program that a click must not reach, and the pointer over it.
  e2e::ParentWindow other(400, 300);
  ASSERT_NE(other.hwnd(), 0u) << "probe.exe made no window";
  ASSERT_TRUE(e2e::MoveTo(300, 300));
  e2e::Background saver = e2e::Start({"/s"}, win9x::LogEnvironment());
  const e2e::WindowInfo made = e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle);
  ASSERT_TRUE(made.found);

  std::vector<std::string> args = change.args;
  for (std::string& arg : args) {
    if (arg == "W") arg = std::to_string(made.hwnd);
    if (arg == "O") arg = std::to_string(other.hwnd());
  }
  // A lasting window stands where the other program's does, under the pointer.
  std::optional<e2e::Background> lasting;
  if (change.lasting) {
    lasting.emplace(e2e::WineCommand(e2e::ProbePath(), args));
    ASSERT_TRUE(e2e::WaitUntil([&] { return lasting->Out().find("hwnd ") != std::string::npos; }, 20000))
        << "probe.exe made no window";
  } else {
    e2e::CommandResult call = e2e::Probe(args);
    ASSERT_EQ(call.status, 0) << "the call failed: " << call.out;
  }
  // The saver puts back what the call changed at once or on its next tick: two ticks after a
  // count first shows, both have come and gone.
  std::optional<int> first, now;
  bool counted = e2e::WaitUntil(
      [&] {
        now = e2e::ReadCount(e2e::Screenshot("handled"));
        if (!first) first = now;
        return (first && now && *now <= *first - 2) || !saver.Running();
      },
      10000, 200);
  if (!win9x_ && !saver.Running()) {
    // The call took the activation away, and the saver ended by its rule for that.
    EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
    return;
  }
  ASSERT_TRUE(saver.Running());
  ASSERT_TRUE(counted) << "the count stopped or left the screen's corner";
  e2e::WindowInfo dialog = e2e::FindWindow("#32770", win9x::kDialogTitle, win9x_ ? 500 : 0);
  e2e::ExpectAsMade(e2e::DescribeWindow(made.hwnd), made, dialog);
  e2e::Image shot = e2e::Screenshot("covered");
  ASSERT_GT(shot.width, 0) << "screenshot failed";
  EXPECT_EQ(e2e::Uncovered(shot, dialog), 0) << "points not covered by the saver: " << shot.path;

  auto clicked = [&] {
    return other.Out().find("click") != std::string::npos ||
           (lasting && lasting->Out().find("click") != std::string::npos);
  };
  e2e::EndAsAPersonWould(win9x_, saver, clicked, [&](const e2e::WindowInfo& asking) {
    e2e::ExpectAsMade(e2e::DescribeWindow(made.hwnd), made, asking);
  });
}

INSTANTIATE_TEST_SUITE_P(Families, ForeignWindowState,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(kChanges)),
                         e2e::FamilyAndName<Change>);

}  // namespace
