// A recording stand-in for what the about box asks of the system: the face colour, the logo's
// resource, the shell, and the heap blocks, GDI objects and copies that a paint makes. Everything
// else passes through to the real system, so the dialog is a real one made from template 2003.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/ImportHook.h"

// One BitBlt from the dialog: where it went and the picture it copied, row by row from the top.
struct BlitRecord {
  int x, y, width, height;
  int sourceX, sourceY;
  DWORD rop;
  std::vector<COLORREF> pixels;
};

struct ShellRecord {
  HWND owner;
  std::string verb, file;
  bool hasParameters, hasDirectory;
  INT show;
};

struct AboutSystemRecord {
  COLORREF face = RGB(192, 192, 192);  // what GetSysColor answers for COLOR_BTNFACE
  bool hideLogo = false;               // FindResourceA finds no "MBM" resource
  DWORD logoLength = 0;                // when nonzero, what SizeofResource answers for the logo
  bool counting = true;                // heap blocks and GDI objects are counted

  std::vector<BlitRecord> blits;
  std::vector<ShellRecord> shellCalls;
  int dibSections = 0;
  int faceReads = 0;                   // GetSysColor calls for COLOR_BTNFACE
  std::set<void*> liveBlocks;          // HeapAlloc blocks not yet freed
  std::set<HGDIOBJ> liveObjects;       // bitmaps, palettes and memory DCs not yet deleted
  int liveScreenDcs = 0;               // GetDC without ReleaseDC
};
extern AboutSystemRecord AboutSystem;

class AboutDialogTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The dialog from template 2003 with AboutDialogProc, modeless and shown, its first paint done.
  HWND OpenDialog();
  // Invalidates the whole client area and paints it now; returns the blits of that paint.
  std::vector<BlitRecord> Paint(HWND dialog);
  // Makes the client area WIDTH pixels wide.
  void SetClientWidth(HWND dialog, int width);
  // The logo as the library draws it over FACE, its mark black or inverted to white.
  std::vector<COLORREF> ExpectedLogo(COLORREF face, bool markWhite);

  HWND dialog_ = nullptr;

private:
  ImportHooks hooks_;
};

// Runs the messages that are waiting, for about MILLISECONDS.
void PumpMessages(DWORD milliseconds);
