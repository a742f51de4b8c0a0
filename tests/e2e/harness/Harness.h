// The end-to-end harness: what a test needs to drive the built Dormalux.scr under Wine and Xvfb.
//
// Each end-to-end test is a native GoogleTest program, tests/e2e/NameTest.cpp, that ctest runs
// inside tests/support/winenv. The environment is then the test's own: $WINEPREFIX (a fresh Wine
// prefix), $DISPLAY (its own Xvfb screen, 1024x768) and $WINENV_DIR (its folder under the native
// build's wine/, where screenshots and traces are kept for a person to look at). Wine commands are
// plain child processes, since the prefix and the display come with the environment.
//
// Windows side: the saver is always started through launcher.exe (tools/launcher), which waits for
// it and prints its full 32-bit exit code; probe.exe (tests/e2e/probe/Probe.cpp lists its
// subcommands) is run with wine for the rest that Linux cannot see.
//
//   e2e::Start({"/s"})          the saver with the tail /s, in the background; ExitCode() at the end
//   e2e::RunSaver({"/p", "0"})  the same, waited for: the exit code, or nothing on a time-out
//   e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle)         waits for it, describes it
//   e2e::Key("space"), e2e::Click(1), e2e::MoveBy(5, 0)          input through xdotool
//   e2e::Screenshot("first")    $WINENV_DIR/first.png, read back into pixels
//   e2e::WaitUntil([&] { return !saver.Running(); }, 3000)
//
// A test of its own helpers (a DLL, another small program) puts them in a subfolder of tests/e2e
// with a CMakeLists.txt; the Windows build adds every such folder, and the test finds what it built
// under WindowsBuild() + "/tests/e2e/FOLDER/" (WindowsPath() gives Wine's name for it). A test
// file that needs more than the default 120 s says so in a line "// e2e-timeout: SECONDS", and one
// that needs settings of its session (a white root: WINENV_WHITE_ROOT=1) in a line
// "// e2e-environment: NAME=VALUE;...".
// Registry settings go into the test's own prefix with Run({"wine", "reg", "add", ...}).
//
// Every wait takes a generous time limit and says whether the condition came true; no test asserts
// on how fast something happened beyond "within a few seconds". Paths of the Windows build come
// from DORMALUX_WINDOWS_BUILD (a CMake cache variable; the environment variable of the same name,
// when set, takes its place).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The saver window's class and titles, by which the system and other programs find the window.
inline constexpr char kSaverClass[] = "WindowsScreenSaverClass";
inline constexpr char kSaverTitle[] = "Screen Saver";
inline constexpr char kPreviewTitle[] = "Preview";

// ---- Places ------------------------------------------------------------------------------------

std::string WindowsBuild();  // the Windows build folder
std::string ScrPath();       // WindowsBuild()/Dormalux.scr
std::string LauncherPath();  // WindowsBuild()/tools/launcher/launcher.exe
std::string ProbePath();     // WindowsBuild()/tests/e2e/probe/probe.exe
std::string OutputDir();     // $WINENV_DIR, or /tmp when run outside winenv
std::string WindowsPath(const std::string& unixPath);  // Wine's view of a Linux path: Z:\...

// ---- Processes ---------------------------------------------------------------------------------

using Environment = std::map<std::string, std::string>;  // added to (or replacing) the test's own

struct CommandResult {
  bool timedOut = false;  // the command was killed when its time ran out
  int status = -1;        // its exit status (0 to 255), -1 when it was killed or died of a signal
  std::string out, err;
};

// {"wine", program, args...}: a Windows program run in the test's prefix.
std::vector<std::string> WineCommand(const std::string& program,
                                     const std::vector<std::string>& args);

// Runs argv[0] (looked up on PATH) and waits up to timeoutMs for it, capturing what it prints.
CommandResult Run(const std::vector<std::string>& argv, int timeoutMs = 60000,
                  const Environment& env = {});

// A command running in the background; its output is collected as it comes. The destructor kills
// it (SIGKILL to that one process) if it still runs.
class Background {
public:
  struct Line {
    std::chrono::steady_clock::time_point when;  // when the harness read it
    std::string text;
  };
  Background(const std::vector<std::string>& argv, const Environment& env = {});
  ~Background();
  Background(Background&&) noexcept;
  Background& operator=(Background&&) noexcept;

  bool Running();
  bool Wait(int timeoutMs);  // true once it has ended, false when it still runs after timeoutMs
  void Kill();
  int Status();                  // as CommandResult::status; -1 while it runs
  std::string Out();             // what it has printed so far on stdout
  std::vector<Line> ErrLines();  // its stderr so far, line by line, with the time of reading

  // For a background Start(): the saver's exit code once it has ended, else nothing.
  std::optional<uint32_t> ExitCode();

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Waits until condition() is true, trying every pollMs; true when it came true within timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 50);

// ---- The saver and probe.exe -------------------------------------------------------------------

// "wine probe.exe ARGS...", waited for.
CommandResult Probe(const std::vector<std::string>& args, int timeoutMs = 60000,
                    const Environment& env = {});

// The saver with this tail (the words joined by single spaces), started in the background.
Background Start(const std::vector<std::string>& tail, const Environment& env = {});
// The same, waited for up to timeoutMs: its full exit code, or nothing when it still ran.
std::optional<uint32_t> RunSaver(const std::vector<std::string>& tail, int timeoutMs = 30000,
                                 const Environment& env = {});
// The saver with a whole command line of bytes (program name included, exactly as given).
std::optional<uint32_t> RunSaverLine(const std::string& commandLine, int timeoutMs = 30000);

// What probe.exe tells of a window (see Probe.cpp for the fields).
struct WindowInfo {
  bool found = false;
  uint32_t hwnd = 0, pid = 0, parent = 0, owner = 0;
  std::string className, title;
  int left = 0, top = 0, right = 0, bottom = 0;  // screen coordinates
  int clientWidth = 0, clientHeight = 0;
  uint32_t style = 0, exStyle = 0;
  bool topmost = false, visible = false, foreground = false;
  int screenWidth = 0, screenHeight = 0;
  uint32_t tick = 0;                           // Wine's GetTickCount when the window was seen
  int region = 0;                              // GetWindowRgn's answer: 0 for no region
  std::vector<uint32_t> above;                 // the visible windows above it, the nearest first
  std::chrono::steady_clock::time_point seen;  // the same moment on the harness's clock
};
// Waits up to timeoutMs for a top-level window, or a child of parent when parent is not 0.
WindowInfo FindWindow(const std::string& className, const std::string& title, int timeoutMs = 20000,
                      uint32_t parent = 0);
WindowInfo DescribeWindow(uint32_t hwnd);
bool WaitWindowGone(uint32_t hwnd, int timeoutMs);
// Ends the process that owns that top-level window (a saver left over by a failed test).
void KillWindowOwner(const std::string& className, const std::string& title);

// A top-level window of probe.exe with a client area of width x height, to be a preview's parent
// or, brought to the foreground, the window the user works in. The destructor closes it if it is
// still there.
class ParentWindow {
public:
  ParentWindow(int width, int height, bool foreground = false);
  ~ParentWindow();
  uint32_t hwnd() const { return hwnd_; }
  bool Destroy();  // posts WM_CLOSE; true once the window has gone
  std::string Out() { return probe_.Out(); }  // what probe.exe printed: "hwnd N", then "key VK" lines
private:
  Background probe_;
  uint32_t hwnd_ = 0;
};

// ---- The screen --------------------------------------------------------------------------------

// Input through xdotool on $DISPLAY; true when xdotool succeeded.
bool Key(const std::string& keysym);  // press and release, e.g. "space", "a", "Escape"
bool Click(int button);               // 1 left, 2 middle, 3 right
bool MoveBy(int dx, int dy);          // relative to where the pointer is
bool MoveTo(int x, int y);
// Does input() until the process has ended, three times at most, each followed by a wait of up to
// 4 s: a key can reach the X server before Wine has given a new window the keyboard focus. False
// when an input failed.
bool InputUntilEnded(Background& process, const std::function<bool()>& input);

// Xvfb has no window manager: tells Wine's X driver in the test's prefix to manage its windows
// itself (keyboard focus, captions) and not to wait for a manager when one closes. True when the
// registry took it.
bool UnmanagedWindows();

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top down
  std::string path;          // the PNG it was read from
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool Lit(int x, int y) const;    // all three channels at 128 or more
  bool Black(int x, int y) const;  // all three channels 0
  bool White(int x, int y) const;  // all three channels 255
};
// A shot of the whole X screen, kept as $WINENV_DIR/NAME.png; an empty image when it failed.
Image Screenshot(const std::string& name);

// A line of text as the system's default font draws it, white on black: the brightness of each
// pixel (0 to 255, in 16 steps), since Wine smooths the font's edges in grey.
struct TextBitmap {
  std::string text;
  int width = 0, height = 0;
  std::vector<uint8_t> level;
  int Level(int x, int y) const { return level[static_cast<size_t>(y) * width + x]; }
};
// Asks probe.exe to draw the texts (one Wine start for all of them).
std::vector<TextBitmap> RenderText(const std::vector<std::string>& texts);
// How many pixels of the box at (x, y) of the text's size differ between the shot and the text:
// a pixel matches when it is grey (white text on black gives only greys) and as bright as the
// text's, give or take one step. A box that leaves the shot counts its outside pixels as differing.
int TextMismatch(const Image& shot, int x, int y, const TextBitmap& text);

}  // namespace e2e
