// probe.exe: the Windows side of the end-to-end tests. It runs under Wine beside the saver and
// reports what a Linux program cannot see: windows and their geometry, and the pixels that the
// system's default font gives a line of text. (The saver itself is started by launcher.exe.)
//
//   probe find CLASS TITLE [TIMEOUT_MS [PARENT]]
//                                wait for a visible window (a child of PARENT when given) and
//                                describe it; exit 1 when none appeared in time
//   probe describe HWND          describe a window; exit 1 when it is no window
//   probe gone HWND TIMEOUT_MS   wait until HWND is no window; exit 1 when it still is
//   probe parent W H [foreground|topmost]
//                                make a top-level window with a client area of W x H (and bring
//                                it to the foreground, or show it once, topmost, without taking
//                                the activation), print "hwnd N", and run until that window is
//                                destroyed; print "key VK" for each key pressed in it and
//                                "click MSG" for each mouse button pressed on it
//   probe close HWND             post WM_CLOSE to HWND (a probe parent then destroys itself)
//   probe post HWND MSG WPARAM LPARAM
//   probe send HWND MSG WPARAM LPARAM
//                                SendMessageA
//   probe burst HWND MSG WPARAM LPARAM EVERY_MS FOR_MS
//                                post that message every EVERY_MS for FOR_MS
//   probe kill CLASS TITLE       end the process that owns that top-level window
//   probe show HWND CMD          ShowWindow(HWND, CMD); "show async" for ShowWindowAsync
//   probe setpos HWND AFTER X Y W H FLAGS
//                                SetWindowPos; AFTER is a handle or top, bottom, topmost,
//                                notopmost
//   probe move HWND X Y W H      MoveWindow, repainted
//   probe setlong HWND style|exstyle|owner VALUE
//                                SetWindowLongA with GWL_STYLE, GWL_EXSTYLE or GWL_HWNDPARENT
//   probe addstyle HWND style|exstyle BITS
//                                SetWindowLongA with those bits added, then SetWindowPos with
//                                SWP_FRAMECHANGED, which has the frame calculated again
//   probe region HWND empty|strip|hole
//                                SetWindowRgn: no point, the top 100 rows, all but the middle
//   probe scrollbar HWND BAR     ShowScrollBar (SB_HORZ, SB_VERT, SB_BOTH)
//   probe layered HWND ALPHA [KEY]
//                                WS_EX_LAYERED and WS_EX_TRANSPARENT added, then
//                                SetLayeredWindowAttributes with that alpha (and colour key);
//                                prints "attributes 1" when that was taken, else 0
//   probe setparent HWND PARENT|message
//                                SetParent, to a window or to HWND_MESSAGE
//   probe enable HWND 0|1        EnableWindow
//   probe closewindow HWND       CloseWindow, which minimizes it
//   probe placement HWND CMD     SetWindowPlacement with that show command, at (0, 0) to (1, 1)
//   probe display [W H]          ChangeDisplaySettingsExA with the primary monitor's current mode,
//                                which makes Wine read the monitors again, or with that size;
//                                prints its result
//   probe render TEXT...         draw each TEXT white on black with the default font of a
//                                screen-compatible DC and print it: "text W H" and H rows of W hex
//                                digits, the brightness of each pixel in 16 steps
//   probe tick                   print GetTickCount
//
// A description is one "key value" line per field: hwnd, class, title, pid, rect (left top
// right bottom, screen), client (width height), style, exstyle, topmost, visible, parent (0 for
// a top-level window), owner, foreground, screen (width height), tick (GetTickCount when seen),
// region (GetWindowRgn's answer: 0 for none), above (the visible windows above it in the z-order,
// the nearest first). Numbers are decimal, styles hex. A number given to a subcommand may be written
// as the names of its bits, joined by "|": SWP_NOSIZE|SWP_NOMOVE, WS_CAPTION, WM_SETREDRAW.
#include <windows.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tests/support/DibSection.h"

namespace {

struct Name {
  const char* text;
  unsigned long value;
};
#define NAMED(constant) {#constant, static_cast<unsigned long>(constant)}
const Name kNames[] = {
    NAMED(SWP_NOSIZE),        NAMED(SWP_NOMOVE),          NAMED(SWP_NOZORDER),
    NAMED(SWP_NOREDRAW),      NAMED(SWP_NOACTIVATE),      NAMED(SWP_FRAMECHANGED),
    NAMED(SWP_SHOWWINDOW),    NAMED(SWP_HIDEWINDOW),      NAMED(SWP_NOOWNERZORDER),
    NAMED(SWP_NOSENDCHANGING),
    NAMED(SW_HIDE),           NAMED(SW_SHOWMINIMIZED),    NAMED(SW_SHOWMAXIMIZED),
    NAMED(SW_MINIMIZE),       NAMED(SW_SHOWMINNOACTIVE),  NAMED(SW_FORCEMINIMIZE),
    NAMED(WS_POPUP),          NAMED(WS_VISIBLE),          NAMED(WS_MINIMIZE),
    NAMED(WS_CLIPSIBLINGS),   NAMED(WS_CLIPCHILDREN),     NAMED(WS_CAPTION),
    NAMED(WS_THICKFRAME),     NAMED(WS_BORDER),           NAMED(WS_HSCROLL),
    NAMED(WS_VSCROLL),        NAMED(WS_EX_CLIENTEDGE),    NAMED(WS_EX_WINDOWEDGE),
    NAMED(WS_EX_DLGMODALFRAME),
    NAMED(SB_HORZ),           NAMED(SB_VERT),             NAMED(SB_BOTH),
    NAMED(WM_SETREDRAW),      NAMED(WM_DISPLAYCHANGE),
};
#undef NAMED

// A number, or names of bits joined by '|'. A name it does not know ends the probe with 2, so
// that a misspelt flag is not taken for none.
unsigned long Number(const char* text) {
  unsigned long value = 0;
  while (*text) {
    size_t length = strcspn(text, "|");
    if (isdigit(static_cast<unsigned char>(*text))) {
      value |= strtoul(text, nullptr, 0);
    } else {
      const Name* found = nullptr;
      for (const Name& name : kNames)
        if (strlen(name.text) == length && strncmp(name.text, text, length) == 0) found = &name;
      if (!found) {
        printf("unknown name %.*s\n", static_cast<int>(length), text);
        exit(2);
      }
      value |= found->value;
    }
    text += length;
    if (*text == '|') ++text;
  }
  return value;
}
HWND Handle(const char* text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(Number(text)));
}
unsigned long Value(HWND window) {
  return static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window));
}

void Describe(HWND window) {
  char text[512];
  printf("hwnd %lu\n", Value(window));
  GetClassNameA(window, text, sizeof text);
  printf("class %s\n", text);
  GetWindowTextA(window, text, sizeof text);
  printf("title %s\n", text);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  printf("pid %lu\n", pid);
  RECT rect;
  GetWindowRect(window, &rect);
  printf("rect %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
  GetClientRect(window, &rect);
  printf("client %ld %ld\n", rect.right - rect.left, rect.bottom - rect.top);
  LONG style = GetWindowLongA(window, GWL_STYLE);
  LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  printf("style 0x%08lX\nexstyle 0x%08lX\n", style, exStyle);
  printf("topmost %d\nvisible %d\n", (exStyle & WS_EX_TOPMOST) ? 1 : 0,
         IsWindowVisible(window) ? 1 : 0);
  HWND parent = GetAncestor(window, GA_PARENT);
  printf("parent %lu\n", parent == GetDesktopWindow() ? 0ul : Value(parent));
  printf("owner %lu\n", Value(GetWindow(window, GW_OWNER)));
  printf("foreground %d\n", GetForegroundWindow() == window ? 1 : 0);
  printf("screen %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  printf("tick %lu\n", GetTickCount());
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  printf("region %d\n", GetWindowRgn(window, region));
  DeleteObject(region);
  printf("above");
  for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
    if (IsWindowVisible(above)) printf(" %lu", Value(above));
  printf("\n");
  fflush(stdout);
}

int Find(const char* className, const char* title, DWORD timeout, HWND parent) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND window =
        parent ? FindWindowExA(parent, nullptr, className, title) : FindWindowA(className, title);
    // A window is there for a person once it is shown; inside its creation it is not yet.
    if (window && IsWindowVisible(window)) {
      Describe(window);
      return 0;
    }
    if (GetTickCount() - start >= timeout) break;
    Sleep(10);
  }
  printf("none\n");
  return 1;
}

int Gone(HWND window, DWORD timeout) {
  DWORD start = GetTickCount();
  while (IsWindow(window)) {
    if (GetTickCount() - start >= timeout) return 1;
    Sleep(10);
  }
  return 0;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    printf("key %lu\n", static_cast<unsigned long>(wParam));
    fflush(stdout);
  }
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
    printf("click %u\n", message);
    fflush(stdout);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

enum class Showing { kPlain, kForeground, kTopmost };

int Parent(int width, int height, Showing showing) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ParentProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = "DormaluxProbeParent";
  RegisterClassA(&windowClass);
  RECT rect = {0, 0, width, height};
  // Shown when made, it would take the activation; the topmost one is shown once without it.
  bool topmost = showing == Showing::kTopmost;
  DWORD style = WS_OVERLAPPED | WS_CAPTION | (topmost ? 0 : WS_VISIBLE);
  AdjustWindowRect(&rect, style, FALSE);
  HWND window = CreateWindowExA(topmost ? WS_EX_TOPMOST : 0, windowClass.lpszClassName, "Probe parent",
                                style, 40, 40, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
  if (!window) {
    printf("none\n");
    return 1;
  }
  if (showing == Showing::kForeground) SetForegroundWindow(window);
  if (topmost) ShowWindow(window, SW_SHOWNOACTIVATE);
  printf("hwnd %lu\n", Value(window));
  fflush(stdout);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

int Kill(const char* className, const char* title) {
  HWND window = FindWindowA(className, title);
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid)) return 1;
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!process) return 1;
  TerminateProcess(process, 0xDEAD);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
  return 0;
}

// GWL_ indices are negative: 0 is none.
int LongIndex(const char* text) {
  if (strcmp(text, "style") == 0) return GWL_STYLE;
  if (strcmp(text, "exstyle") == 0) return GWL_EXSTYLE;
  if (strcmp(text, "owner") == 0) return GWL_HWNDPARENT;
  return 0;
}

HWND InsertAfter(const char* text) {
  if (strcmp(text, "top") == 0) return HWND_TOP;
  if (strcmp(text, "bottom") == 0) return HWND_BOTTOM;
  if (strcmp(text, "topmost") == 0) return HWND_TOPMOST;
  if (strcmp(text, "notopmost") == 0) return HWND_NOTOPMOST;
  return Handle(text);
}

int Placement(HWND window, UINT command) {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  placement.showCmd = command;
  placement.rcNormalPosition = RECT{0, 0, 1, 1};
  return SetWindowPlacement(window, &placement) ? 0 : 1;
}

int Display(DWORD width, DWORD height) {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 1;
  if (width) mode.dmPelsWidth = width;
  if (height) mode.dmPelsHeight = height;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  LONG result = ChangeDisplaySettingsExA(nullptr, &mode, nullptr, 0, nullptr);
  printf("result %ld\n", result);
  fflush(stdout);
  return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

int Burst(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD every, DWORD duration) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < duration) {
    if (!PostMessageA(window, message, wParam, lParam)) return 1;
    Sleep(every);
  }
  return 0;
}

int AddStyle(HWND window, int which, LONG bits) {
  SetWindowLongA(window, which, GetWindowLongA(window, which) | bits);
  return SetWindowPos(window, nullptr, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED)
             ? 0
             : 1;
}

int Region(HWND window, const char* shape) {
  RECT rect;
  GetWindowRect(window, &rect);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HRGN region;
  if (strcmp(shape, "empty") == 0) {
    region = CreateRectRgn(0, 0, 0, 0);
  } else if (strcmp(shape, "strip") == 0) {
    region = CreateRectRgn(0, 0, width, 100);
  } else if (strcmp(shape, "hole") == 0) {
    region = CreateRectRgn(0, 0, width, height);
    HRGN hole = CreateRectRgn(width / 4, height / 4, width * 3 / 4, height * 3 / 4);
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
  } else {
    return 2;
  }
  // The system owns the region once it is set.
  if (SetWindowRgn(window, region, TRUE)) return 0;
  DeleteObject(region);
  return 1;
}

int Layered(HWND window, BYTE alpha, const char* key) {
  SetWindowLongA(window, GWL_EXSTYLE,
                 GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_TRANSPARENT);
  DWORD flags = LWA_ALPHA | (key ? LWA_COLORKEY : 0);
  COLORREF colour = key ? static_cast<COLORREF>(Number(key)) : 0;
  // Refused where the window has kept its extended style: what the call was meant to do.
  printf("attributes %d\n", SetLayeredWindowAttributes(window, colour, alpha, flags) ? 1 : 0);
  return 0;
}

int Render(int count, char** texts) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (int i = 0; i < count; ++i) {
    int length = lstrlenA(texts[i]);
    SIZE size;
    GetTextExtentPoint32A(dc, texts[i], length, &size);
    void* bits = nullptr;
    HBITMAP bitmap = TopDownDibSection(screen, size.cx, size.cy, &bits);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 0, 0, texts[i], length);
    GdiFlush();
    printf("text %ld %ld\n", size.cx, size.cy);
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    for (LONG y = 0; y < size.cy; ++y) {
      for (LONG x = 0; x < size.cx; ++x)
        putchar("0123456789abcdef"[(pixels[y * size.cx + x] >> 12) & 15]);
      putchar('\n');
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  fflush(stdout);
  return 0;
}

int Usage() {
  printf("usage: probe find|describe|gone|parent|close|post|send|burst|kill|show|setpos|move|setlong|"
         "addstyle|region|scrollbar|layered|setparent|enable|closewindow|placement|display|render|tick ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  int n = argc - 2;
  char** a = argv + 2;
  if (command == "find" && n >= 2)
    return Find(a[0], a[1], n > 2 ? Number(a[2]) : 0, n > 3 ? Handle(a[3]) : nullptr);
  if (command == "describe" && n == 1) {
    if (!IsWindow(Handle(a[0]))) {
      printf("none\n");
      return 1;
    }
    Describe(Handle(a[0]));
    return 0;
  }
  if (command == "gone" && n == 2) return Gone(Handle(a[0]), Number(a[1]));
  if (command == "parent" && n == 2) return Parent(atoi(a[0]), atoi(a[1]), Showing::kPlain);
  if (command == "parent" && n == 3 && strcmp(a[2], "foreground") == 0)
    return Parent(atoi(a[0]), atoi(a[1]), Showing::kForeground);
  if (command == "parent" && n == 3 && strcmp(a[2], "topmost") == 0)
    return Parent(atoi(a[0]), atoi(a[1]), Showing::kTopmost);
  if (command == "close" && n == 1) return PostMessageA(Handle(a[0]), WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == "post" && n == 4)
    return PostMessageA(Handle(a[0]), Number(a[1]), Number(a[2]), Number(a[3])) ? 0 : 1;
  if (command == "send" && n == 4) {
    LRESULT result = SendMessageA(Handle(a[0]), Number(a[1]), Number(a[2]), Number(a[3]));
    printf("result %ld\n", static_cast<long>(result));
    return 0;
  }
  if (command == "burst" && n == 6)
    return Burst(Handle(a[0]), Number(a[1]), Number(a[2]), Number(a[3]), Number(a[4]), Number(a[5]));
  if (command == "kill" && n == 2) return Kill(a[0], a[1]);
  if (command == "show" && n == 2) return ShowWindow(Handle(a[0]), Number(a[1])), 0;
  if (command == "show" && n == 3 && strcmp(a[0], "async") == 0)
    return ShowWindowAsync(Handle(a[1]), Number(a[2])) ? 0 : 1;
  if (command == "setpos" && n == 7)
    return SetWindowPos(Handle(a[0]), InsertAfter(a[1]), atoi(a[2]), atoi(a[3]), atoi(a[4]),
                        atoi(a[5]), Number(a[6]))
               ? 0
               : 1;
  if (command == "move" && n == 5)
    return MoveWindow(Handle(a[0]), atoi(a[1]), atoi(a[2]), atoi(a[3]), atoi(a[4]), TRUE) ? 0 : 1;
  if (command == "setlong" && n == 3 && LongIndex(a[1])) {
    SetLastError(0);
    LONG previous = SetWindowLongA(Handle(a[0]), LongIndex(a[1]), static_cast<LONG>(Number(a[2])));
    return previous || !GetLastError() ? 0 : 1;
  }
  if (command == "addstyle" && n == 3 && LongIndex(a[1]))
    return AddStyle(Handle(a[0]), LongIndex(a[1]), static_cast<LONG>(Number(a[2])));
  if (command == "region" && n == 2) return Region(Handle(a[0]), a[1]);
  if (command == "scrollbar" && n == 2) return ShowScrollBar(Handle(a[0]), Number(a[1]), TRUE) ? 0 : 1;
  if (command == "layered" && (n == 2 || n == 3))
    return Layered(Handle(a[0]), static_cast<BYTE>(Number(a[1])), n == 3 ? a[2] : nullptr);
  if (command == "setparent" && n == 2) {
    HWND parent = strcmp(a[1], "message") == 0 ? HWND_MESSAGE : Handle(a[1]);
    return SetParent(Handle(a[0]), parent) ? 0 : 1;
  }
  if (command == "enable" && n == 2) return EnableWindow(Handle(a[0]), atoi(a[1])), 0;
  if (command == "closewindow" && n == 1) return CloseWindow(Handle(a[0])) ? 0 : 1;
  if (command == "placement" && n == 2) return Placement(Handle(a[0]), atoi(a[1]));
  if (command == "display" && n == 0) return Display(0, 0);
  if (command == "display" && n == 2) return Display(Number(a[0]), Number(a[1]));
  if (command == "render") return Render(n, a);
  if (command == "tick") {
    printf("%lu\n", GetTickCount());
    return 0;
  }
  return Usage();
}
