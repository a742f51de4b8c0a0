// Keys and the mouse as a person gives them: SendInput, which goes where Windows sends the user's
// own input, to the foreground window for keys and to the window under the pointer for the mouse.
#include "tests/kit/checker/Checker.h"

namespace {

bool WaitForeground(HWND window, DWORD ms) {
  for (DWORD start = GetTickCount();; Pause(50)) {
    if (GetForegroundWindow() == window) return true;
    if (GetTickCount() - start >= ms) return false;
  }
}

}  // namespace

std::string PressKey(WORD key) {
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, 0));
  }
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  UINT sent = SendInput(2, inputs, sizeof(INPUT));
  if (sent != 2)
    return Format("SendInput took %u of the 2 key events (error %lu): input to this desktop is blocked",
                  sent, GetLastError());
  return "";
}

std::string MovePointer(POINT to) {
  const RECT& screen = Checker.virtualScreen;
  const LONGLONG width = screen.right - screen.left, height = screen.bottom - screen.top;
  INPUT input = {};
  input.type = INPUT_MOUSE;
  // The middle of the pixel, on the scale of 0 to 65535 over the whole virtual screen, so that
  // rounding either way finds the same pixel.
  input.mi.dx = static_cast<LONG>(((to.x - screen.left) * 2LL + 1) * 65536 / (2 * width));
  input.mi.dy = static_cast<LONG>(((to.y - screen.top) * 2LL + 1) * 65536 / (2 * height));
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  if (SendInput(1, &input, sizeof input) != 1)
    return Format("SendInput refused the mouse move (error %lu): input to this desktop is blocked", GetLastError());
  POINT now = {0, 0};
  for (DWORD start = GetTickCount();; Pause(20)) {
    if (GetCursorPos(&now) && now.x == to.x && now.y == to.y) return "";
    if (GetTickCount() - start >= 2000) break;
  }
  return Format("the pointer went to (%ld, %ld), not to (%ld, %ld)", now.x, now.y, to.x, to.y);
}

std::string BringForward(HWND window, std::string* how) {
  *how = "by itself";
  if (WaitForeground(window, 3000)) return "";
  // Windows starts a screen saver with the right to come forward; a program started from a script
  // or a service may have none to pass on.
  SetForegroundWindow(window);
  *how = "given it by the checker";
  if (WaitForeground(window, 2000)) return "";
  return "the foreground is " + DescribeWindow(GetForegroundWindow()) +
         ": Windows' foreground rules kept the saver back, and a key would go there";
}

std::string PressButton(DWORD down, DWORD up, DWORD data) {
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    input.mi.mouseData = data;
  }
  inputs[0].mi.dwFlags = down;
  inputs[1].mi.dwFlags = up;
  const UINT count = up ? 2 : 1;
  UINT sent = SendInput(count, inputs, sizeof(INPUT));
  if (sent != count)
    return Format("SendInput took %u of the %u mouse events (error %lu): input to this desktop is blocked", sent,
                  count, GetLastError());
  return "";
}

std::string PointerShown(DWORD ms) {
  // Hidden either way: a display count below zero, or no cursor set.
  for (DWORD start = GetTickCount();; Pause(50)) {
    CURSORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info)) return Format("GetCursorInfo failed (error %lu)", GetLastError());
    if ((info.flags & CURSOR_SHOWING) && info.hCursor)
      return Format("the pointer shows at (%ld, %ld) %.1f s after the saver had the foreground (GetCursorInfo)",
                    info.ptScreenPos.x, info.ptScreenPos.y, (GetTickCount() - start) / 1000.0);
    if (GetTickCount() - start >= ms) return "";
  }
}
