// win9xtool.exe: what the 9x-family end-to-end tests ask of the system from another process.
//
//   win9xtool autoplay HWND      send the registered message "QueryCancelAutoPlay" to HWND and
//                                print "answer N"; exit 1 when the send failed or timed out
//   win9xtool running            print "running N", the system's SPI_GETSCREENSAVERRUNNING
//   win9xtool closes TITLE HWND MS
//                                wait for the dialog titled TITLE to come and go, then post
//                                WM_CLOSE to HWND every 20 ms for MS ms; print "first T" and
//                                "last T", the tick counts of the first and the last post
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

HWND Handle(const char* text) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoul(text, nullptr, 0))); }

int Autoplay(HWND window) {
  UINT message = RegisterWindowMessageA("QueryCancelAutoPlay");
  DWORD_PTR answer = 0;
  if (!message || !SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer)) {
    printf("failed %lu\n", GetLastError());
    return 1;
  }
  printf("answer %lu\n", static_cast<unsigned long>(answer));
  return 0;
}

int Running() {
  BOOL running = 2;
  if (!SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0)) {
    printf("failed %lu\n", GetLastError());
    return 1;
  }
  printf("running %d\n", running ? 1 : 0);
  return 0;
}

int Closes(const char* title, HWND window, DWORD duration) {
  HWND dialog = nullptr;
  for (int i = 0; i < 20000 && !dialog; ++i, Sleep(1)) dialog = FindWindowA("#32770", title);
  if (!dialog) return 1;
  while (IsWindow(dialog)) Sleep(1);
  DWORD first = GetTickCount(), last = first;
  while (GetTickCount() - first < duration) {
    last = GetTickCount();
    PostMessageA(window, WM_CLOSE, 0, 0);
    Sleep(20);
  }
  printf("first %lu\nlast %lu\n", first, last);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "autoplay") == 0) return Autoplay(Handle(argv[2]));
  if (argc == 2 && strcmp(argv[1], "running") == 0) return Running();
  if (argc == 5 && strcmp(argv[1], "closes") == 0)
    return Closes(argv[2], Handle(argv[3]), strtoul(argv[4], nullptr, 0));
  printf("usage: win9xtool autoplay|running|closes ...\n");
  return 2;
}
