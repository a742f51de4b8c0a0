// The saver's checks, each a run of the real Dormalux.scr in one of its modes, driven and read back
// as a person would meet it. Every run ends inside the check that started it: by the input under
// test, else by WM_CLOSE, else by force.
#include "tests/kit/checker/Checker.h"
#include "tests/support/SaverNames.h"
#include "tests/support/UnmanagedWindows.h"

namespace {

// These names are the keys of the report: Summary cuts each line at the first ": " and looks the
// front part up among SaverCheckNames. So a name must hold no ": " itself, and the same constant
// must serve both the list and the run.
const char kCovers[] = "/s covers the virtual screen, topmost";
const char kPicture[] = "/s is black but the line at the primary monitor's corner";
const char kKey[] = "/s ends with 0 on a key";
const char kPointer[] = "/s hides the pointer";
const char kPreview[] = "/p runs in the checker's window and ends with 0 when that window is destroyed";
const char kAbout[] = "/c shows the about box, and Escape ends it with 1";
const char kAboutTitle[] = "Tessarine";
// The class that Windows gives to every standard dialog box. Other programs' dialogs share it, so
// AboutRun also looks for the title, and FindSaverWindow compares the process id.
const char kDialogClass[] = "#32770";

// The name depends on the same flag that picks the expected code in PasswordRun, so that the two
// agree on either family.
std::string PasswordCheck() {
  return Checker.win9x ? "/a gives 0 on the 9x family" : "/a gives -1 on the NT family";
}

// Another program's calls that would take the full-screen window out of the user's sight.
struct Push {
  // Becomes part of the check's name in the report, through PushCheck.
  const char* name;
  void (*apply)(HWND saver);
};
// The place in this array numbers the pictures: the third entry's are covering-3-before.bmp and
// covering-3.bmp. A new entry in the middle renumbers those after it.
const Push kPushes[] = {
    {"ShowWindow(SW_MINIMIZE)", [](HWND saver) { ShowWindow(saver, SW_MINIMIZE); }},
    {"ShowWindow(SW_HIDE)", [](HWND saver) { ShowWindow(saver, SW_HIDE); }},
    {"SetWindowPos to 320 x 240",
     [](HWND saver) { SetWindowPos(saver, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }},
    {"SetWindowPos off the screen",
     [](HWND saver) {
       // Right and bottom lie one past the last pixel, so on a virtual screen from (0, 0) to
       // (1920, 1080) the window's corner goes to (1920, 1080) and no part of it is left in view.
       SetWindowPos(saver, nullptr, Checker.virtualScreen.right, Checker.virtualScreen.bottom, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    {"MoveWindow to 320 x 240",
     [](HWND saver) { MoveWindow(saver, Checker.primary.left + 40, Checker.primary.top + 40, 320, 240, TRUE); }},
};

std::string PushCheck(const Push& push) {
  return std::string("/s stays covering after another program's ") + push.name;
}

// "" when the window lies over the whole virtual screen, topmost, and is what Windows finds at the
// centre and the corners of every monitor; else what is wrong.
std::string PlacementProblem(SaverRun* run, HWND window) {
  // The end of the process is asked first, since its window goes with it: asked later, an exit
  // would be reported as a missing window, without the exit code. The tests after it go from the
  // plainest cause to the finest for the same reason.
  if (WaitSaverEnd(run, 0)) return "it ended with " + ExitCodeText(run->exitCode);
  if (!IsWindow(window)) return "its window has gone";
  if (!IsWindowVisible(window)) return "its window is hidden";
  if (IsIconic(window)) return "its window is minimized";
  RECT rect;
  GetWindowRect(window, &rect);
  if (!EqualRect(&rect, &Checker.virtualScreen))
    return Format("its window lies at (%ld, %ld) %ld x %ld, not over the virtual screen (%ld, %ld) %ld x %ld",
                  rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, Checker.virtualScreen.left,
                  Checker.virtualScreen.top, Checker.virtualScreen.right - Checker.virtualScreen.left,
                  Checker.virtualScreen.bottom - Checker.virtualScreen.top);
  if (!(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) return "its window is not topmost";
  for (const RECT& m : Checker.monitors) {
    // A RECT's right and bottom are exclusive, hence the - 1: on a monitor from 0 to 1920 the last
    // column is 1919, and 1920 would already belong to its neighbour or to no monitor.
    const POINT points[] = {{(m.left + m.right) / 2, (m.top + m.bottom) / 2}, {m.left, m.top},
                            {m.right - 1, m.top}, {m.left, m.bottom - 1}, {m.right - 1, m.bottom - 1}};
    for (const POINT& p : points) {
      HWND there = WindowFromPoint(p);
      // Compared by root window, so that a child window of the saver at the point counts as the
      // saver.
      if (there && GetAncestor(there, GA_ROOT) != window)
        return Format("at (%ld, %ld) Windows finds ", p.x, p.y) + DescribeWindow(there) + " above it";
    }
  }
  return "";
}

// Waits up to ms for the screen to show black but the line, and keeps the last shot as NAME.bmp.
std::string PictureProblem(const std::string& name, DWORD ms, std::string* seen) {
  std::string problem;
  Shot shot;
  // The time is looked at after a shot, not before it, so even ms = 0 takes and judges one
  // picture. The unsigned subtraction stays right when GetTickCount wraps round to 0.
  for (DWORD start = GetTickCount();; Pause(200)) {
    if (!TakeShot(Checker.virtualScreen, &shot)) {
      problem = Format("the screen could not be read back with BitBlt (error %lu)", GetLastError());
    } else {
      problem = BlackButTheLine(shot, seen);
    }
    if (problem.empty() || GetTickCount() - start >= ms) break;
  }
  SaveShot(shot, name);
  return problem.empty() ? "" : problem + " (" + name + ".bmp)";
}

// One run serves four checks, in an order that matters: place, picture and pointer are read while
// the saver is up, and the key comes last because it ends the run.
void KeyRun() {
  SaverRun run;
  HWND window;
  std::string problem = StartFullScreen(&run, &window);
  // All four checks get their line here, so that the report gives the real cause and Summary does
  // not add its own "not run" for them.
  if (!problem.empty()) {
    Finish(&run, kCovers, problem, "");
    Record(false, kPicture, "not seen: no full-screen window");
    Record(false, kPointer, "not seen: no full-screen window");
    Record(false, kKey, "not tried: no full-screen window");
    return;
  }
  // A fault in the placement is recorded but does not stop the run: the picture is judged all the
  // same, and problem is overwritten by each step up to BringForward.
  problem = PlacementProblem(&run, window);
  Record(problem.empty(), kCovers,
         problem.empty() ? Format("(%ld, %ld) %ld x %ld, topmost, above everything at every monitor's centre and corners",
                                  Checker.virtualScreen.left, Checker.virtualScreen.top,
                                  Checker.virtualScreen.right - Checker.virtualScreen.left,
                                  Checker.virtualScreen.bottom - Checker.virtualScreen.top)
                         : problem);
  std::string seen;
  problem = PictureProblem("fullscreen", 10000, &seen);
  Record(problem.empty(), kPicture, problem.empty() ? seen + " (fullscreen.bmp)" : problem);

  std::string how;
  // From here problem decides whether the key is pressed at all: without the foreground, the key
  // would go to another program's window.
  problem = BringForward(window, &how);
  // The pointer is the foreground thread's, and hidden over its window; a paint comes meanwhile.
  std::string pointer = problem.empty() ? PointerShown(1500) : "not seen: " + problem;
  // The pointer's result is kept in a variable of its own, so that a pointer still shown fails
  // this check and leaves the key's to be tried.
  Record(pointer.empty(), kPointer,
         pointer.empty() ? "GetCursorInfo showed no pointer for 1.5 s while the saver had the foreground" : pointer);
  if (problem.empty()) problem = PressKey(VK_SHIFT);
  if (problem.empty()) problem = EndedWith(&run, 0, 5000, "the key Shift");
  Finish(&run, kKey, problem, "ended with 0 on the key Shift; the saver had the foreground " + how);
}

// Each push gets a fresh run, so that what one call did to the window cannot colour the result of
// the next.
void PushRun(const Push& push) {
  SaverRun run;
  HWND window;
  std::string seen, problem = StartFullScreen(&run, &window);
  // Found from the address, so push must refer to an element of kPushes itself; a copy would give
  // a meaningless number.
  const int number = static_cast<int>(&push - kPushes) + 1;
  // Pushed once it is up and drawn, as another program would meet it.
  if (problem.empty()) problem = PictureProblem(Format("covering-%d-before", number), 10000, &seen);
  if (problem.empty()) {
    push.apply(window);
    // A call that takes the activation away is a switch to another program, and the saver ends by
    // its rule for that, with 0: then there is nothing left to cover.
    const bool switchedAway = GetForegroundWindow() != window;
    // Gives the saver time to put its window back or to end. The foreground is read before this
    // wait, since afterwards it would no longer tell what the call itself did.
    Pause(700);
    // All three conditions are needed. An end with another code, or with no switch away, falls
    // through to PlacementProblem, which reports it as a failure.
    if (switchedAway && WaitSaverEnd(&run, 0) && run.exitCode == 0) {
      Finish(&run, PushCheck(push), "",
             "it ended with 0 by its rule for a switch to another program: the call took the activation away");
      return;
    }
    problem = PlacementProblem(&run, window);
    // The screen as the user then sees it, also when the window is known to be out of place.
    std::string name = Format("covering-%d", number);
    // A window in its place gets 3 s to be painted again. For one already known to be out of
    // place, 0 takes a single shot as evidence, and its verdict is dropped in favour of the
    // placement's.
    std::string picture = PictureProblem(name, problem.empty() ? 3000 : 0, &seen);
    if (problem.empty()) problem = picture;
    else problem += " (" + name + ".bmp)";
    seen = "still over the virtual screen, topmost, " + seen + " (" + name + ".bmp)";
  }
  Finish(&run, PushCheck(push), problem, seen);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The checker plays the control panel's part: it makes a host window, passes its handle to the
// saver, examines the child that appears in it, then destroys the host and expects the saver to
// end by itself.
void PreviewRun() {
  // The size of the Display control panel's picture of a monitor.
  const int width = 152, height = 112;
  WNDCLASSA hostClass = {};
  hostClass.lpfnWndProc = HostProc;
  hostClass.hInstance = GetModuleHandleA(nullptr);
  // Grey, so that any part of the host left uncovered by the preview stands out in preview.bmp. A
  // stock brush needs no deleting.
  hostClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  hostClass.lpszClassName = "DormaluxCheckerPreviewHost";
  RegisterClassA(&hostClass);
  const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  RECT frame = {0, 0, width, height};
  // Grows the wanted client area to the whole window's size. With borders of 3 pixels, 0 to 152
  // becomes -3 to 155, so the window is made 158 wide and the client area stays 152.
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOPMOST);
  HWND host = CreateWindowExA(WS_EX_TOPMOST, hostClass.lpszClassName, "Dormalux checker: preview", style,
                              Checker.primary.left + 40, Checker.primary.top + 40, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, hostClass.hInstance, nullptr);
  SaverRun run;
  std::string problem = host ? "" : Format("the checker could not make its window (error %lu)", GetLastError());
  // The handle goes as a decimal number. Window handles have 32 significant bits even on 64-bit
  // Windows, so the cast to unsigned long loses nothing.
  if (problem.empty())
    problem = StartSaver(Format("/p %lu", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(host))), &run);
  HWND preview = nullptr;
  if (problem.empty()) problem = FindSaverWindow(&run, kSaverClass, kPreviewTitle, host, &preview);
  RECT client = {0, 0, 0, 0};
  if (problem.empty()) {
    GetClientRect(preview, &client);
    // Both are asked: the style alone does not tell whose child it is, and the size compared next
    // means something only for a child of this host.
    if (!(GetWindowLongA(preview, GWL_STYLE) & WS_CHILD) || GetAncestor(preview, GA_PARENT) != host)
      problem = "its window is no child of the checker's window";
    else if (client.right != width || client.bottom != height)
      problem = Format("its window is %ld x %ld, not the %d x %d of the checker's window", client.right,
                       client.bottom, width, height);
  }
  if (problem.empty()) {
    POINT corner = {0, 0};
    // The caption and borders push the client area away from the window's own corner, so the
    // preview's place on the screen is taken from the client origin.
    ClientToScreen(host, &corner);
    POINT centre = {corner.x + width / 2, corner.y + height / 2};
    // Here the child itself must be found, not just its root, which would be the checker's own
    // host. A mismatch still lets the picture be taken below, but skips the test of the ending.
    HWND there = WindowFromPoint(centre);
    if (there != preview) problem = "in the checker's window Windows finds " + DescribeWindow(there);
    // What the user sees there. Wine draws no window that is another program's child; Windows does.
    Pause(500);
    RECT area = {corner.x, corner.y, corner.x + width, corner.y + height};
    Shot shot;
    if (TakeShot(area, &shot)) SaveShot(shot, "preview");
  }
  if (problem.empty()) {
    // Destroying a window destroys its children too, which is what the saver must notice. Clearing
    // host keeps the cleanup below from destroying it a second time.
    DestroyWindow(host);
    host = nullptr;
    problem = EndedWith(&run, 0, 10000, "the checker destroyed its window");
  }
  // Reached with a host when a step failed. It goes before Finish because EndSaver posts WM_CLOSE
  // to top-level windows, which does not reach a child such as the preview.
  if (host) DestroyWindow(host);
  Finish(&run, kPreview, problem,
         Format("a child of %d x %d, on top in it (the screen there: preview.bmp), ended with 0 with its parent",
                width, height));
  // Comes after the host is gone, as Windows refuses to unregister a class that still has a
  // window.
  UnregisterClassA(hostClass.lpszClassName, hostClass.hInstance);
}

void AboutRun() {
  SaverRun run;
  std::string problem = StartSaver("/c", &run), how;
  HWND box = nullptr;
  if (problem.empty()) problem = FindSaverWindow(&run, kDialogClass, kAboutTitle, nullptr, &box);
  RECT rect = {0, 0, 0, 0};
  if (problem.empty()) {
    Pause(500);  // its first paint
    GetWindowRect(box, &rect);
    Shot shot;
    if (TakeShot(rect, &shot)) SaveShot(shot, "about-box");
    // Escape is sent as input, so it reaches the box only when the box has the foreground.
    problem = BringForward(box, &how);
  }
  if (problem.empty()) problem = PressKey(VK_ESCAPE);
  if (problem.empty()) problem = EndedWith(&run, 1, 5000, "the key Escape");
  Finish(&run, kAbout, problem,
         Format("%ld x %ld (about-box.bmp), in the foreground %s, ended with 1 on Escape", rect.right - rect.left,
                rect.bottom - rect.top, how.c_str()));
}

// The pair carries the process id in and the window out. Returning FALSE stops EnumWindows at the
// first visible window of that process; with none, the second member stays null.
BOOL CALLBACK FindVisible(HWND window, LPARAM found) {
  auto* seek = reinterpret_cast<std::pair<DWORD, HWND>*>(found);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != seek->first || !IsWindowVisible(window)) return TRUE;
  seek->second = window;
  return FALSE;
}

void PasswordRun() {
  // Exit codes are unsigned, so -1 arrives as 0xFFFFFFFF; ExitCodeText turns it back into "-1" for
  // the report.
  const DWORD expected = Checker.win9x ? 0 : 0xFFFFFFFFu;
  SaverRun run;
  std::string problem = StartSaver("/a", &run);
  if (problem.empty() && !WaitSaverEnd(&run, 10000)) {
    std::pair<DWORD, HWND> seek(run.process.dwProcessId, nullptr);
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&seek));
    problem = "still running after 10 s, showing " + DescribeWindow(seek.second);
  }
  if (problem.empty() && run.exitCode != expected)
    problem = "ended with " + ExitCodeText(run.exitCode) + ", not with " + ExitCodeText(expected);
  Finish(&run, PasswordCheck(), problem, "ended with " + ExitCodeText(expected));
}

}  // namespace

// May also be called when the run has already ended: WaitSaverEnd then returns at once, and the
// stored exit code is compared. The limit is shown in whole seconds, 5000 as 5.
std::string EndedWith(SaverRun* run, DWORD expected, DWORD ms, const std::string& after) {
  if (!WaitSaverEnd(run, ms)) return Format("still running %lu s after ", ms / 1000) + after;
  if (run->exitCode != expected)
    return "ended with " + ExitCodeText(run->exitCode) + " after " + after + ", not with " + ExitCodeText(expected);
  return "";
}

void Finish(SaverRun* run, const std::string& check, const std::string& problem, const std::string& seen) {
  // Done before the line is written, on success and failure alike, so that the process is dealt
  // with and its handles closed before the next check. For a run that was not started it does
  // nothing. How the run was ended is added to the detail but does not change the verdict.
  std::string ending = EndSaver(run);
  std::string detail = problem.empty() ? seen : problem;
  if (!ending.empty()) detail += "; then " + ending;
  Record(problem.empty(), check, detail);
}

std::string StartFullScreen(SaverRun* run, HWND* window, DWORD limitMs) {
  *window = nullptr;
  // Asked anew before each full-screen run, so that a desktop lost midway is reported as such and
  // not as a fault of the saver.
  std::string problem = DesktopProblem();
  if (problem.empty()) problem = StartSaver("/s", run, limitMs);
  return problem.empty() ? FindSaverWindow(run, kSaverClass, kSaverTitle, nullptr, window) : problem;
}

// Summary counts a name from this list without a line in the report as failed. A check missing
// here could go unrun unnoticed, and one listed but recorded under another name would fail every
// time.
std::vector<std::string> SaverCheckNames() {
  std::vector<std::string> names = {kCovers, kPicture, kPointer, kKey};
  for (const std::string& name : MouseCheckNames()) names.push_back(name);
  for (const Push& push : kPushes) names.push_back(PushCheck(push));
  names.push_back(kCountdownEnd);
  names.push_back(kPreview);
  names.push_back(kAbout);
  names.push_back(PasswordCheck());
  return names;
}

void RunSaverChecks() {
  // Must come before the first full-screen run: StartSaver enters the critical section that this
  // initialises.
  StartGuard();
  UnmanagedWindows();
  // Windows lets the program that it starts as the screen saver come forward; the checker passes
  // on whatever right of its own it has.
  AllowSetForegroundWindow(ASFW_ANY);
  // Names the step being tried, so that the failure below is recorded under the right check.
  const char* what = "the saver";
  std::string problem;
  if (GetFileAttributesA(Checker.saver.c_str()) == INVALID_FILE_ATTRIBUTES) problem = "there is no " + Checker.saver;
  if (problem.empty()) {
    what = "the desktop";
    problem = DesktopProblem();
  }
  if (!problem.empty()) {
    Record(false, what, problem);
    // The desktop is among the names Summary expects, so it needs a line even when the missing
    // saver kept it from being read.
    if (std::string(what) != "the desktop") Record(false, "the desktop", "not read: " + problem);
    for (const std::string& check : SaverCheckNames()) Record(false, check, "not run: " + problem);
    return;
  }
  Record(true, "the desktop", "takes input and shows on the screen");
  KeyRun();
  MouseRuns();
  for (const Push& push : kPushes) PushRun(push);
  CountdownEndRun();
  PreviewRun();
  AboutRun();
  PasswordRun();
  EndContained();
  if (Checker.wine)
    Note("under Wine: the token without the shutdown privilege, read from outside, and the job are Wine's own; "
         "Wine grants every power request (a stub), so Windows' refusal, and the \"Hibernate() failed.\" that "
         "follows it, show only on Windows");
  // Read after all the runs, since each full-screen run may raise the value as it ends. Dividing
  // by 1000.0 keeps the tenths: 61250 ms is more than 61 s.
  Note(Format("the longest full-screen run lasted %.1f s; every run of the saver had a token without the "
              "shutdown privilege, in a job that ends it with the checker", LongestFullScreenMs() / 1000.0));
}
