// The mouse's checks: a drift, and each button and the wheel, one full-screen run each, with the
// pointer placed before the saver starts, so that the saver sees no movement but the one tested.
#include "tests/kit/checker/Checker.h"

namespace {

const char kDrift[] = "/s ends with 0 on a mouse drift of 5 pixels";

// What a person presses or turns, each by SendInput, as the hardware gives it.
struct Button {
  const char* name;
  DWORD down, up, data;
};
const Button kButtons[] = {
    {"a click of the left button", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 0},
    {"a turn of the wheel", MOUSEEVENTF_WHEEL, 0, static_cast<DWORD>(-WHEEL_DELTA)},
    {"a click of the first thumb button", MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON1},
};

std::string ButtonCheck(const Button& button) { return std::string("/s ends with 0 on ") + button.name; }

// A full-screen run with the pointer at rest on the primary monitor's centre (*at) before it starts.
std::string StartAtRest(SaverRun* run, HWND* window, POINT* at) {
  *at = {(Checker.primary.left + Checker.primary.right) / 2, (Checker.primary.top + Checker.primary.bottom) / 2};
  std::string problem = MovePointer(*at);
  if (!problem.empty()) return "the pointer could not be placed before the start: " + problem;
  return StartFullScreen(run, window);
}

void DriftRun() {
  // Windows scales a saver that is not DPI-aware, and it measures the drift in its own pixels.
  const int percent = ScalePercent();
  const int stillRuns = 4 * percent / 100;
  const int endsBy = percent == 100 ? 5 : (5 * percent + 99) / 100 + 1;
  SaverRun run;
  HWND window = nullptr;
  POINT start;
  std::string problem = StartAtRest(&run, &window, &start);
  // The saver takes the pointer's place as it makes its window; the drift counts from there.
  if (problem.empty()) Pause(500);
  int moved = 0;
  while (problem.empty() && moved < stillRuns) problem = MovePointer({start.x + ++moved, start.y});
  if (problem.empty() && WaitSaverEnd(&run, 1000))
    problem = Format("it ended with %s after a drift of only %d pixels", ExitCodeText(run.exitCode).c_str(), moved);
  // Past the threshold, a pixel at a time until it ends.
  while (problem.empty() && !run.ended && moved < endsBy) {
    problem = MovePointer({start.x + ++moved, start.y});
    if (problem.empty() && moved < endsBy) WaitSaverEnd(&run, 1000);
  }
  if (problem.empty()) problem = EndedWith(&run, 0, 5000, Format("a drift of %d pixels", moved));
  std::string seen = Format("still ran after a drift of %d pixels, ended with 0 after %d", stillRuns, moved);
  if (percent != 100) seen += Format(" (the display is scaled to %d%%)", percent);
  Finish(&run, kDrift, problem, seen);
}

void ButtonRun(const Button& button) {
  SaverRun run;
  HWND window = nullptr;
  POINT centre;
  std::string how, problem = StartAtRest(&run, &window, &centre);
  if (problem.empty()) problem = BringForward(window, &how);
  if (problem.empty()) Pause(500);
  if (problem.empty() && WaitSaverEnd(&run, 0))
    problem = "it ended with " + ExitCodeText(run.exitCode) + " before " + button.name;
  // The button goes to the window under the pointer: never into another program's.
  HWND there = problem.empty() ? WindowFromPoint(centre) : nullptr;
  if (problem.empty() && (!there || GetAncestor(there, GA_ROOT) != window))
    problem = Format("at (%ld, %ld) Windows finds ", centre.x, centre.y) + DescribeWindow(there) +
              ", not the saver: the checker sent no button there";
  if (problem.empty()) problem = PressButton(button.down, button.up, button.data);
  if (problem.empty()) problem = EndedWith(&run, 0, 5000, button.name);
  Finish(&run, ButtonCheck(button), problem, std::string("ended with 0 on ") + button.name + " over its window");
}

}  // namespace

std::vector<std::string> MouseCheckNames() {
  std::vector<std::string> names = {kDrift};
  for (const Button& button : kButtons) names.push_back(ButtonCheck(button));
  return names;
}

void MouseRuns() {
  DriftRun();
  for (const Button& button : kButtons) ButtonRun(button);
}
