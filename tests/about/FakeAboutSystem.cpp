/*
 * Puts recording functions into the program's import slots and supplies the fixture that opens,
 * paints and closes the about box. Most fakes note the call in AboutSystem and pass it on to the
 * real function, which they fetch through SystemFunction because a plain call would go through the
 * hooked slot again. SetUp empties the record before it installs the hooks, and TearDown closes
 * the dialog before it removes them, so that the logo's release is still seen. ExpectedLogo draws
 * the reference picture with the image library and then restores the record, leaving no trace of
 * its own calls.
 */
#include "tests/about/FakeAboutSystem.h"

#include <string.h>

#include "about/AboutDialog.h"
#include "image/MbmImage.h"
#include "resources/ResourceIds.h"
#include "tests/support/UnmanagedWindows.h"

AboutSystemRecord AboutSystem;

namespace {

// A resource type may be a small integer in place of a pointer, and strcmp would read from that as
// an address. The integer test must therefore come first.
bool IsLogoType(LPCSTR type) { return !IS_INTRESOURCE(type) && strcmp(type, RT_MBM) == 0; }

// The colours of an 8-bit bottom-up DIB, top row first.
std::vector<COLORREF> DibColours(const RGBQUAD* table, const unsigned char* bits, int width, int height,
                                 int stride) {
  std::vector<COLORREF> out;
  out.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // The bottom row comes first in memory, so with a height of 131 the top row is stored row 130.
    // The stride includes the padding: 292 bytes for a width of 290.
    const unsigned char* row = bits + static_cast<size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const RGBQUAD& q = table[row[x]];
      out.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
  }
  return out;
}

DWORD WINAPI FakeGetSysColor(int index) {
  // Other colours keep their real values, so the rest of the window is drawn as usual and only
  // requests for the face are counted.
  if (index != COLOR_BTNFACE) return SystemFunction<decltype(&GetSysColor)>("user32.dll", "GetSysColor")(index);
  ++AboutSystem.faceReads;
  return AboutSystem.face;
}

HRSRC WINAPI FakeFindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (AboutSystem.hideLogo && IsLogoType(type)) return nullptr;
  return SystemFunction<decltype(&FindResourceA)>("kernel32.dll", "FindResourceA")(module, name, type);
}

DWORD WINAPI FakeSizeofResource(HMODULE module, HRSRC resource) {
  DWORD real = SystemFunction<decltype(&SizeofResource)>("kernel32.dll", "SizeofResource")(module, resource);
  // Zero means no override, so a length of 0 cannot be simulated. The resource's data is not cut,
  // only the answer changes.
  return AboutSystem.logoLength ? AboutSystem.logoLength : real;
}

HINSTANCE WINAPI FakeShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                   INT show) {
  // A std::string cannot be built from a null pointer, so a missing verb or file is recorded as a
  // visible text. For parameters and directory only their presence is kept.
  AboutSystem.shellCalls.push_back({owner, verb ? verb : "(null)", file ? file : "(null)", parameters != nullptr,
                               directory != nullptr, show});
  // ShellExecuteA reports success by a value above 32.
  return reinterpret_cast<HINSTANCE>(33);  // success, and no browser is started
}

BOOL WINAPI FakeBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                       DWORD rop) {
  BlitRecord blit = {x, y, width, height, sourceX, sourceY, rop, {}};
  DIBSECTION section;
  HGDIOBJ bitmap = GetCurrentObject(source, OBJ_BITMAP);
  RGBQUAD table[256];
  // GetObjectA fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it returns
  // the smaller size of a BITMAP. In that case, or without a colour table, the blit is still
  // recorded, but with no pixels.
  if (GetObjectA(bitmap, sizeof section, &section) == sizeof section && section.dsBmih.biBitCount == 8 &&
      GetDIBColorTable(source, 0, 256, table) > 0) {
    // The whole source bitmap is recorded, not just the rectangle copied. It has to be read now,
    // since the caller may delete the bitmap as soon as the blit is done.
    blit.pixels = DibColours(table, static_cast<unsigned char*>(section.dsBm.bmBits), section.dsBm.bmWidth,
                             section.dsBm.bmHeight, section.dsBm.bmWidthBytes);
  }
  AboutSystem.blits.push_back(blit);
  return SystemFunction<decltype(&BitBlt)>("gdi32.dll", "BitBlt")(target, x, y, width, height, source, sourceX,
                                                                   sourceY, rop);
}

// Failed creations give null and are not tracked, as there is nothing to delete later.
void Made(HGDIOBJ object) {
  if (object && AboutSystem.counting) AboutSystem.liveObjects.insert(object);
}

HBITMAP WINAPI FakeCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                    DWORD offset) {
  // Counted before the call and whatever its result, so this is the number of attempts and does
  // not depend on the counting flag.
  ++AboutSystem.dibSections;
  HBITMAP made = SystemFunction<decltype(&CreateDIBSection)>("gdi32.dll", "CreateDIBSection")(
      dc, info, usage, bits, section, offset);
  Made(made);
  return made;
}

HPALETTE WINAPI FakeCreatePalette(const LOGPALETTE* entries) {
  HPALETTE made = SystemFunction<decltype(&CreatePalette)>("gdi32.dll", "CreatePalette")(entries);
  Made(made);
  return made;
}

HDC WINAPI FakeCreateCompatibleDC(HDC dc) {
  HDC made = SystemFunction<decltype(&CreateCompatibleDC)>("gdi32.dll", "CreateCompatibleDC")(dc);
  Made(made);
  return made;
}

BOOL WINAPI FakeDeleteObject(HGDIOBJ object) {
  // Erasing a handle that is not in the set does nothing, so objects made before the hooks or
  // while counting was off do no harm here.
  AboutSystem.liveObjects.erase(object);
  return SystemFunction<decltype(&DeleteObject)>("gdi32.dll", "DeleteObject")(object);
}

BOOL WINAPI FakeDeleteDC(HDC dc) {
  AboutSystem.liveObjects.erase(dc);
  return SystemFunction<decltype(&DeleteDC)>("gdi32.dll", "DeleteDC")(dc);
}

HDC WINAPI FakeGetDC(HWND window) {
  HDC dc = SystemFunction<decltype(&GetDC)>("user32.dll", "GetDC")(window);
  // A plain count, not a set, because the system may hand out the same DC handle again.
  if (dc && AboutSystem.counting) ++AboutSystem.liveScreenDcs;
  return dc;
}

int WINAPI FakeReleaseDC(HWND window, HDC dc) {
  if (AboutSystem.counting) --AboutSystem.liveScreenDcs;
  return SystemFunction<decltype(&ReleaseDC)>("user32.dll", "ReleaseDC")(window, dc);
}

LPVOID WINAPI FakeHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  LPVOID block = SystemFunction<decltype(&HeapAlloc)>("kernel32.dll", "HeapAlloc")(heap, flags, bytes);
  if (block && AboutSystem.counting) AboutSystem.liveBlocks.insert(block);
  return block;
}

BOOL WINAPI FakeHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  AboutSystem.liveBlocks.erase(block);
  return SystemFunction<decltype(&HeapFree)>("kernel32.dll", "HeapFree")(heap, flags, block);
}

}  // namespace

// The loop body runs at least once, so 0 milliseconds still empties the queue. The short sleep
// keeps the wait from spinning, and the unsigned difference survives a wrap of the tick count.
void PumpMessages(DWORD milliseconds) {
  DWORD start = GetTickCount();
  MSG message;
  do {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

// The static_cast makes the compiler check that a fake has exactly the signature and calling
// convention of the real function, before reinterpret_cast discards the type. A mismatch would
// otherwise corrupt the stack at run time.
#define INSTALL(module, function, replacement)                                                  \
  ASSERT_TRUE(hooks_.Add(module, #function, reinterpret_cast<void*>(                           \
                             static_cast<decltype(&::function)>(replacement))).Installed())    \
      << "not imported: " #function

void AboutDialogTest::SetUpTestSuite() { UnmanagedWindows(); }

void AboutDialogTest::SetUp() {
  AboutSystem = AboutSystemRecord();
  INSTALL("USER32.dll", GetSysColor, FakeGetSysColor);
  INSTALL("KERNEL32.dll", FindResourceA, FakeFindResourceA);
  INSTALL("KERNEL32.dll", SizeofResource, FakeSizeofResource);
  INSTALL("SHELL32.dll", ShellExecuteA, FakeShellExecuteA);
  INSTALL("GDI32.dll", BitBlt, FakeBitBlt);
  INSTALL("GDI32.dll", CreateDIBSection, FakeCreateDIBSection);
  INSTALL("GDI32.dll", CreatePalette, FakeCreatePalette);
  INSTALL("GDI32.dll", CreateCompatibleDC, FakeCreateCompatibleDC);
  INSTALL("GDI32.dll", DeleteObject, FakeDeleteObject);
  INSTALL("GDI32.dll", DeleteDC, FakeDeleteDC);
  INSTALL("USER32.dll", GetDC, FakeGetDC);
  INSTALL("USER32.dll", ReleaseDC, FakeReleaseDC);
  INSTALL("KERNEL32.dll", HeapAlloc, FakeHeapAlloc);
  INSTALL("KERNEL32.dll", HeapFree, FakeHeapFree);
}

void AboutDialogTest::TearDown() {
  // Some tests destroy their dialog themselves, so the handle may no longer name a window.
  if (dialog_ && IsWindow(dialog_)) {
    SendMessageA(dialog_, WM_CLOSE, 0, 0);  // releases the logo, which lives on between tests
    DestroyWindow(dialog_);
  }
  PumpMessages(0);
  hooks_.Clear();
}

HWND AboutDialogTest::OpenDialog() {
  dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), nullptr,
                               AboutDialogProc, 0);
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and this
  // function must return one.
  EXPECT_NE(dialog_, nullptr);
  ShowWindow(dialog_, SW_SHOW);
  UpdateWindow(dialog_);
  PumpMessages(100);
  // Drops what the first paint recorded, so that tests count only their own paints. The live
  // blocks stay, because they show that the logo is loaded.
  AboutSystem.blits.clear();
  AboutSystem.dibSections = 0;
  AboutSystem.faceReads = 0;
  return dialog_;
}

std::vector<BlitRecord> AboutDialogTest::Paint(HWND dialog) {
  AboutSystem.blits.clear();
  // RDW_UPDATENOW has the paint done before RedrawWindow returns, so the record is complete when
  // it is copied.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return AboutSystem.blits;
}

void AboutDialogTest::SetClientWidth(HWND dialog, int width) {
  RECT window, client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  // A client rectangle starts at 0, so its right edge is its width. If the window is 317 wide and
  // the client area 311, the frame takes 6, and a client width of 400 needs a window of 406.
  const int frame = (window.right - window.left) - client.right;
  SetWindowPos(dialog, nullptr, 0, 0, width + frame, window.bottom - window.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(dialog, &client);
  // The system may limit a window's size, so the result is measured again. A failure here leaves
  // only this helper; the calling test runs on.
  ASSERT_EQ(client.right, width);
}

std::vector<COLORREF> AboutDialogTest::ExpectedLogo(COLORREF face, bool markWhite) {
  // The whole record is set aside and put back at the end. Meanwhile the fakes must show the
  // complete logo and leave the library's own blocks uncounted, whatever the test has configured.
  AboutSystemRecord saved = AboutSystem;
  AboutSystem.hideLogo = false;
  AboutSystem.logoLength = 0;
  AboutSystem.counting = false;
  std::vector<COLORREF> out;
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_LOGO), RT_MBM);
  MbmImage logo;
  if (found && logo.Load(static_cast<const unsigned char*>(LockResource(LoadResource(module, found))),
                         SizeofResource(module, found)) == MbmOk) {
    // Inverted before the DIB is built, because building blends the picture with the face and the
    // mark has to be white by then.
    if (markWhite) logo.ApplyColourOp(Invert, 0, 0);
    unsigned char* block = logo.BuildPackedDib(face, false);
    if (block) {
      // The block holds a 40-byte header, then 256 colours of 4 bytes, so the pixels start at 40 +
      // 1024 = 1064. Should any step fail, the result stays empty and matches no recorded logo.
      out = DibColours(reinterpret_cast<RGBQUAD*>(block + 40), block + 1064, logo.width, logo.height,
                       (logo.width + 3) & ~3);
      MbmFree(block);
    }
  }
  logo.Release();
  AboutSystem = saved;
  return out;
}
