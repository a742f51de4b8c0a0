// aboutprobe.exe: what the about box's end-to-end tests need from the Windows side.
//
//   aboutprobe face                 print the face colour, GetSysColor(COLOR_BTNFACE), as "face 0xBBGGRR"
//   aboutprobe client HWND          print "client X Y W H": the client area's origin on the screen and size
//   aboutprobe children HWND        print "child ID STYLE CLASS TEXT" for each child window
//   aboutprobe logo SCR FACE WHITE OUT
//                                   draw the logo of the program file SCR as the library makes it over
//                                   the colour FACE (0xBBGGRR), its mark inverted to white when WHITE
//                                   is 1, and write it to OUT as a binary PPM
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "image/MbmImage.h"
#include "resources/ResourceIds.h"

namespace {

HWND Handle(const char* text) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoul(text, nullptr, 0))); }

BOOL CALLBACK PrintChild(HWND child, LPARAM parent) {
  if (GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;
  char className[64] = {}, text[64] = {};
  GetClassNameA(child, className, sizeof className);
  GetWindowTextA(child, text, sizeof text);
  printf("child %d 0x%08lX %s %s\n", GetDlgCtrlID(child), static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)),
         className, text);
  return TRUE;
}

int DrawLogo(const char* scr, COLORREF face, bool white, const char* out) {
  HMODULE module = LoadLibraryExA(scr, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(IDR_LOGO), RT_MBM) : nullptr;
  if (!found) {
    printf("no logo in %s\n", scr);
    return 1;
  }
  MbmImage logo;
  MbmResult result = logo.Load(static_cast<const unsigned char*>(LockResource(LoadResource(module, found))),
                               SizeofResource(module, found));
  if (result != MbmOk || logo.bitsPerPixel != 8) {
    printf("the logo does not load: %d\n", result);
    return 1;
  }
  if (white) logo.ApplyColourOp(Invert, 0, 0);
  unsigned char* block = logo.BuildPackedDib(face, false);
  FILE* file = fopen(out, "wb");
  if (!block || !file) {
    printf("cannot draw to %s\n", out);
    return 1;
  }
  fprintf(file, "P6\n%d %d\n255\n", logo.width, logo.height);
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(block + 40);
  const int stride = (logo.width + 3) & ~3;
  for (int y = 0; y < logo.height; ++y) {
    const unsigned char* row = block + 1064 + static_cast<size_t>(logo.height - 1 - y) * stride;
    for (int x = 0; x < logo.width; ++x) {
      const RGBQUAD& q = table[row[x]];
      const unsigned char rgb[3] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
      fwrite(rgb, 1, 3, file);
    }
  }
  fclose(file);
  MbmFree(block);
  printf("logo %d %d\n", logo.width, logo.height);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* command = argc > 1 ? argv[1] : "";
  if (!strcmp(command, "face") && argc == 2) {
    printf("face 0x%06lX\n", static_cast<unsigned long>(GetSysColor(COLOR_BTNFACE)));
    return 0;
  }
  if (!strcmp(command, "client") && argc == 3) {
    HWND window = Handle(argv[2]);
    POINT origin = {0, 0};
    RECT client;
    if (!IsWindow(window) || !ClientToScreen(window, &origin) || !GetClientRect(window, &client)) return 1;
    printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    return 0;
  }
  if (!strcmp(command, "children") && argc == 3) {
    HWND window = Handle(argv[2]);
    if (!IsWindow(window)) return 1;
    EnumChildWindows(window, PrintChild, reinterpret_cast<LPARAM>(window));
    return 0;
  }
  if (!strcmp(command, "logo") && argc == 6) {
    return DrawLogo(argv[2], static_cast<COLORREF>(strtoul(argv[3], nullptr, 0)), argv[4][0] == '1', argv[5]);
  }
  printf("usage: aboutprobe face | client HWND | children HWND | logo SCR FACE WHITE OUT\n");
  return 2;
}
