// checker.exe: the test kit's end-to-end checker, itself a Windows program. It drives the
// Dormalux.scr it is given as Windows drives a screen saver, with Windows' own means: the saver
// started with CreateProcess, its windows found by class and title, keys and the mouse sent with
// SendInput, the screen read back with BitBlt from the screen DC, the monitors taken from
// EnumDisplayMonitors. Each check gives one line, "PASS name: what was seen" or "FAIL name: why",
// on the output and in OUTPUT\checks.txt; the screenshots are kept beside it as BMP files.
//
//   checker begin OUTPUT SAVER      a fresh OUTPUT\checks.txt, and OUTPUT\system.txt: the system, its
//                                   monitors and scaling, the desktop, the saver's size and SHA-256
//   checker unit OUTPUT PROGRAM     one GoogleTest program, ended if it runs longer than
//                                   kProgramLimitMs; what it printed goes to OUTPUT\NAME.txt
//   checker saver OUTPUT SAVER      the saver's own checks (SaverChecks.cpp); exit code 0 when the
//                                   pass ran to its end, whatever the checks found
//   checker summary OUTPUT TESTS [CODE]
//                                   "Dormalux: N passed, N failed" over every check that the kit
//                                   must run (the programs in TESTS, the saver's), one without a
//                                   line counted as failed, and the saver pass's exit code CODE;
//                                   exit code 0 only when all passed
//
// The saver's count runs out after 120 s, and then it asks Windows to hibernate. Every program
// that the checker starts runs with a token without the shutdown privilege, so that Windows
// refuses the request, and in a job that ends it with the checker (Containment.cpp). One
// full-screen run lasts the count out and sees the refusal; every other one is ended, by force
// when it must be, before kFullScreenLimitMs, and the checker waits for nothing without a limit.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

const DWORD kFullScreenLimitMs = 60000;
// The run that lasts the count out: the request comes 121 s after the window.
const DWORD kCountdownLimitMs = 140000;
const DWORD kProgramLimitMs = 100000;
// The exit code that a run ended by force gets, so that it is no result of the saver's.
const UINT kKilledCode = 0xDEAD;

// What the checker knows of the system and where it writes: set up once by ReadSystem.
struct CheckerRecord {
  std::string output;  // the output folder
  std::string saver;   // the Dormalux.scr under test
  bool win9x = false;  // the family that the system reports (Windows 95, 98 and Me)
  bool wine = false;   // Wine, whose power request is a stub that grants it
  RECT virtualScreen = {};
  std::vector<RECT> monitors;
  RECT primary = {};
  int dpi = 96;        // the primary monitor's; the saver, not DPI-aware, is scaled by dpi / 96
};
extern CheckerRecord Checker;

// ---- System (System.cpp) ---------------------------------------------------------------------

// Makes the checker DPI-aware, so that it sees the screen in real pixels, and reads the family,
// the monitors and the DPI.
void ReadSystem();
// "" when the desktop that takes input is the checker's own, the screen can be read and no
// full-screen saver runs yet; else why not.
std::string DesktopProblem();
// The system, monitors, desktop and saver, one fact a line, for system.txt.
std::string DescribeSystem();
std::string DescribeWindow(HWND window);  // class, title and process
// How much Windows enlarges the saver, which is not DPI-aware, in per cent: at least 100.
int ScalePercent();

// ---- The report (Report.cpp) -----------------------------------------------------------------

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ExitCodeText(DWORD code);  // -1, 0, ..., or an exception's code in hex

bool MakeFolder(const std::string& path);  // with the folders above it
std::string OutputPath(const std::string& name);
bool StartReport();  // empties checks.txt
void Record(bool passed, const std::string& check, const std::string& detail);
void Note(const std::string& text);  // a "#" line, which counts as no check
// Prints the closing line over checks.txt and the checks expected; 0 only when all passed.
int Summary(const std::string& testsFolder, const char* saverPassCode);

// ---- The screen (Screen.cpp) -----------------------------------------------------------------

// Pixels of the screen, 0x00RRGGBB, rows top down, read back with BitBlt from the screen DC.
struct Shot {
  RECT area = {};
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const {  // screen coordinates
    return pixels[static_cast<size_t>(y - area.top) * width + (x - area.left)];
  }
};
bool TakeShot(const RECT& area, Shot* shot);
bool SaveShot(const Shot& shot, const std::string& name);  // OUTPUT\NAME.bmp
// "" when every pixel of every monitor is black but a line of the countdown's size at the primary
// monitor's corner, which reads as a count exactly as the saver draws it where the display is not
// scaled; else what is wrong. What was seen goes to *seen.
std::string BlackButTheLine(const Shot& shot, std::string* seen);
// The area at the primary monitor's corner where the saver writes its lines.
RECT LinesArea();
// The count shown at the primary monitor's corner; -1 when none reads, -2 where the display is
// scaled and it is not read.
int ShownCount(const Shot& shot);
// Whether anything is drawn under the count, where the saver writes "Hibernate() failed.".
bool SecondLineShown(const Shot& shot);

// ---- Input (Input.cpp) -----------------------------------------------------------------------

// Presses and releases the key; "" when SendInput took both events, else why not.
std::string PressKey(WORD key);
// Presses and releases a mouse button, or turns the wheel (flags MOUSEEVENTF_...; data the
// button or the wheel's turn); "" when SendInput took the events, else why not.
std::string PressButton(DWORD down, DWORD up, DWORD data);
// "" when the pointer stays hidden for ms (GetCursorInfo), else what was seen.
std::string PointerShown(DWORD ms);
// Puts the pointer on the screen point with an absolute move; "" once GetCursorPos shows it there.
std::string MovePointer(POINT to);
// Waits until the window is the foreground window; when it does not become it by itself, asks for
// it as the system would for a screen saver. "" when it is, else what is in front instead.
std::string BringForward(HWND window, std::string* how);

// ---- Containment (Containment.cpp) -----------------------------------------------------------

enum { kPrivilegeGone, kPrivilegeHeld, kPrivilegeUnknown };
// Whether the process's own token, read from outside, holds the shutdown privilege; *why says
// what was seen.
int ShutdownPrivilege(HANDLE process, std::string* why);
// Starts the program, line its command line, with the token without the shutdown privilege, in
// the checker's job, where it ends with the checker. It is not run where either cannot be had, or
// its token is seen to hold the privilege. "" when it runs, else why not; *privilege and
// *privilegeSeen tell what its token was seen to hold.
std::string StartContained(const std::string& program, const std::string& line, STARTUPINFOA* startup,
                           bool inheritHandles, PROCESS_INFORMATION* process, int* privilege,
                           std::string* privilegeSeen);
// Ends whatever still runs in the checker's job.
void EndContained();

// ---- The saver's processes (SaverProcess.cpp) ------------------------------------------------

struct SaverRun {
  PROCESS_INFORMATION process = {};
  bool fullScreen = false;
  bool ended = false;
  DWORD exitCode = 0;
  bool killed = false;  // ended by force, by EndSaver or at its time limit
  DWORD startedAt = 0;  // GetTickCount when it was started
  int privilege = kPrivilegeUnknown;
  std::string privilegeSeen;
};
// Starts the saver with the tail ("/s", "/p 123", ...); a full-screen run is ended at limitMs.
// "" when it runs, else why not.
std::string StartSaver(const std::string& tail, SaverRun* run, DWORD limitMs = kFullScreenLimitMs);
// Waits up to ms for the saver to end, handling this thread's messages meanwhile.
bool WaitSaverEnd(SaverRun* run, DWORD ms);
// Ends the saver if it still runs: asks it to close, then ends it by force. "" when it had ended
// already, else how it was ended.
std::string EndSaver(SaverRun* run);
// Waits up to 10 s for a visible window of the run's process with that class and title (a child
// of parent when given); "" when one came, else why not.
std::string FindSaverWindow(SaverRun* run, const char* className, const char* title, HWND parent,
                            HWND* found);
// Handles this thread's messages for ms milliseconds.
void Pause(DWORD ms);
// Ends a full-screen run that reaches kFullScreenLimitMs, and the checker itself when the whole
// saver pass takes longer than its limit, whatever the checker's own thread is waiting for.
void StartGuard();
// The longest full-screen run so far, in milliseconds.
DWORD LongestFullScreenMs();

// ---- Checks ----------------------------------------------------------------------------------

void RunSaverChecks();                  // SaverChecks.cpp
// The names of the saver's checks, every one that RunSaverChecks records.
std::vector<std::string> SaverCheckNames();
int RunUnitProgram(const char* program);  // UnitProgram.cpp: records one check

// The mouse's checks (MouseChecks.cpp), and their names.
void MouseRuns();
std::vector<std::string> MouseCheckNames();

// What the saver's checks share (SaverChecks.cpp).
// "" when the run ended with the code within ms of what was done to it; else what happened.
std::string EndedWith(SaverRun* run, DWORD expected, DWORD ms, const std::string& after);
// A full-screen run with its window; "" when it came, else why not.
std::string StartFullScreen(SaverRun* run, HWND* window, DWORD limitMs = kFullScreenLimitMs);
// The check's line, with how the saver was ended when it had to be.
void Finish(SaverRun* run, const std::string& check, const std::string& problem, const std::string& seen);

// The run that lasts the count out (CountdownEnd.cpp).
extern const char kCountdownEnd[];
void CountdownEndRun();
