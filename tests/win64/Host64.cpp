// host64.exe: a 64-bit program that starts the screen saver as 64-bit Windows does, for the
// end-to-end pass of the 64-bit layout. It takes the saver's path from the user's setting, as the
// system and the Display control panel do (HKCU\Control Panel\Desktop, value SCRNSAVE.EXE), starts
// it, waits for it and reads its exit code as a 64-bit parent.
//
//   host64 run TAIL...      start the saver with TAIL (joined by single spaces)
//   host64 preview W H      make a window with a client area of W x H and start "/p HWND" in it
//   host64 configure        make a window and start "/c:HWND", owned by it
//
// It prints "host 64-bit", "saver PATH", "window N" (the host's window), "pid N" and "wow64 N"
// (1 when the saver runs as a 32-bit program on 64-bit Windows), then "exit code 0xXXXXXXXX (N)"
// when the saver has ended, and exits with 0 (2 on a usage or start failure). Posted to the host's
// window, WM_APP ends the saver with TerminateProcess and the code 0xDEAD; WM_CLOSE destroys the
// window, with the saver's child window in it.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

HANDLE saver;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    TerminateProcess(saver, 0xDEAD);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(int width, int height) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = L"DormaluxHost64";
  RegisterClassW(&windowClass);
  RECT rect = {0, 0, width, height};
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE;
  AdjustWindowRect(&rect, style, FALSE);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Host64", style, 40, 40,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (window) SetForegroundWindow(window);
  return window;
}

std::string SaverPath() {
  char path[MAX_PATH] = {};
  DWORD size = sizeof path - 1;
  if (RegGetValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "SCRNSAVE.EXE", RRF_RT_REG_SZ,
                   nullptr, path, &size) != ERROR_SUCCESS)
    return "";
  return path;
}

// A handle travels on the command line as the decimal number of its 32-bit value.
std::string Number(HWND window) {
  return std::to_string(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
}

int Usage() {
  printf("usage: host64 run TAIL... | host64 preview W H | host64 configure\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  static_assert(sizeof(void*) == 8, "host64.exe is a 64-bit program");
  if (argc < 2) return Usage();
  std::string mode = argv[1];
  HWND window = nullptr;
  std::string tail;
  if (mode == "run" && argc >= 3) {
    for (int i = 2; i < argc; ++i) tail += std::string(i > 2 ? " " : "") + argv[i];
  } else if (mode == "preview" && argc == 4) {
    window = MakeWindow(atoi(argv[2]), atoi(argv[3]));
    tail = "/p " + Number(window);
  } else if (mode == "configure" && argc == 2) {
    window = MakeWindow(320, 200);
    tail = "/c:" + Number(window);
  } else {
    return Usage();
  }
  if (mode != "run" && !window) {
    printf("cannot make the host's window: error %lu\n", GetLastError());
    return 2;
  }

  std::string path = SaverPath();
  printf("host %d-bit\nsaver %s\nwindow %s\n", static_cast<int>(sizeof(void*) * 8), path.c_str(),
         Number(window).c_str());
  std::string line = "\"" + path + "\" " + tail;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (path.empty() || !CreateProcessA(path.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process)) {
    printf("cannot start the saver: error %lu\n", GetLastError());
    return 2;
  }
  saver = process.hProcess;
  BOOL wow64 = FALSE;
  IsWow64Process(saver, &wow64);
  printf("pid %lu\nwow64 %d\n", process.dwProcessId, wow64 ? 1 : 0);
  fflush(stdout);

  // The host's window lives on until the saver has ended, unless WM_CLOSE destroys it first.
  while (MsgWaitForMultipleObjects(1, &saver, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(saver, &code);
  printf("exit code 0x%08lX (%ld)\n", code, static_cast<long>(code));
  fflush(stdout);
  CloseHandle(process.hThread);
  CloseHandle(saver);
  return 0;
}
