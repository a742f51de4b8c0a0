// The built Dormalux.scr as a loader sees it: a PE32 GUI program for i386 that the 9x family loads
// (subsystem 4.0), importing only the system functions that the program is meant to use. A stray
// dependency (the C runtime, libgcc, a helper DLL, one more API) fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness/Harness.h"

namespace {

const std::map<std::string, std::set<std::string>> kAllowed = {
    {"KERNEL32.DLL",
     {"GetCommandLineA", "GetModuleHandleA", "ExitProcess", "GetVersionExA", "GetTickCount",
      "Sleep", "LoadLibraryA", "GetProcAddress", "FreeLibrary", "FindResourceA", "LoadResource",
      "LockResource", "SetSystemPowerState", "GetCurrentProcess", "UnhandledExceptionFilter",
      // the heap, the resource size, the system folder and the fault guard's unwinding
      "HeapAlloc", "HeapFree", "GetProcessHeap", "CloseHandle", "SizeofResource",
      "GetSystemDirectoryA", "RtlUnwind",
      // the saver's own windows, which may stand above it
      "GetCurrentThreadId"}},
    {"USER32.DLL",
     {"CharNextA",
      "IsWindow",
      "GetForegroundWindow",
      "DialogBoxParamA",
      "EndDialog",
      "LoadIconA",
      "GetClientRect",
      "ClientToScreen",
      "GetDC",
      "ReleaseDC",
      "FindWindowA",
      "SetForegroundWindow",
      "RegisterWindowMessageA",
      "RegisterClassA",
      "CreateWindowExA",
      "GetMessageA",
      "TranslateMessage",
      "DispatchMessageA",
      "PeekMessageA",
      "SendMessageA",
      "PostMessageA",
      "PostQuitMessage",
      "DefWindowProcA",
      "GetCursorPos",
      "SetCursor",
      "GetParent",
      "SystemParametersInfoA",
      "SetTimer",
      "KillTimer",
      "BeginPaint",
      "EndPaint",
      "InvalidateRect",
      "wsprintfA",
      "GetSysColor",
      // where the full-screen window belongs, and keeping it there
      "GetSystemMetrics",
      "GetDesktopWindow",
      "SetWindowPos",
      "ShowWindow",
      "GetWindowRect",
      "GetWindowLongA",
      // and keeping it as it was made, first in the z-order, its password dialog in sight
      "SetWindowLongA",
      "EqualRect",
      "GetWindowRgn",
      "SetWindowRgn",
      "SetParent",
      "GetTopWindow",
      "GetWindow",
      "IsWindowVisible",
      "GetWindowThreadProcessId",
      "GetLastActivePopup"}},
    {"GDI32.DLL",
     {"GetStockObject", "SetTextColor", "SetBkColor", "TextOutA",
      "GetTextExtentPoint32A", "CreatePalette", "SelectPalette", "RealizePalette",
      "CreateDIBSection", "CreateCompatibleDC", "SelectObject", "BitBlt", "DeleteObject",
      "DeleteDC",
      // what receives a window region that another program set
      "CreateRectRgn"}},
    {"ADVAPI32.DLL",
     {"OpenProcessToken", "LookupPrivilegeValueA", "AdjustTokenPrivileges", "RegOpenKeyA",
      "RegQueryValueExA", "RegCloseKey"}},
    {"SHELL32.DLL", {"ShellExecuteA"}},
};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Just enough of the PE format to read the headers and the import directory, with every read
// checked against the file's size.
class PeFile {
public:
  explicit PeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Has(size_t offset, size_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  uint32_t U16(size_t offset) const { return Has(offset, 2) ? Read(offset, 2) : 0; }
  uint32_t U32(size_t offset) const { return Has(offset, 4) ? Read(offset, 4) : 0; }
  std::string Text(size_t offset) const {
    std::string text;
    while (Has(offset, 1) && bytes_[offset] != 0) text += static_cast<char>(bytes_[offset++]);
    return text;
  }
  size_t Size() const { return bytes_.size(); }

  size_t nt = 0, optional = 0, sections = 0, sectionCount = 0;
  bool ParseHeaders() {
    if (U16(0) != 0x5A4D) return false;  // "MZ"
    nt = U32(0x3C);
    if (U32(nt) != 0x00004550) return false;  // "PE\0\0"
    sectionCount = U16(nt + 6);
    optional = nt + 24;
    sections = optional + U16(nt + 20);
    return Has(sections, sectionCount * 40);
  }
  // The file offset of a relative virtual address, or 0 when no section holds it.
  size_t Offset(uint32_t rva) const {
    for (size_t i = 0; i < sectionCount; ++i) {
      size_t s = sections + i * 40;
      uint32_t address = U32(s + 12), rawSize = U32(s + 16), raw = U32(s + 20);
      uint32_t span = std::max(U32(s + 8), rawSize);
      if (rva >= address && rva - address < span && rva - address < rawSize)
        return raw + (rva - address);
    }
    return 0;
  }
  uint32_t Directory(int index, uint32_t* size = nullptr) const {
    size_t entry = optional + 96 + static_cast<size_t>(index) * 8;
    if (size) *size = U32(entry + 4);
    return U32(entry);
  }

private:
  uint32_t Read(size_t offset, int size) const {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes_[offset + i];
    return value;
  }
  std::vector<unsigned char> bytes_;
};

class ImportTable : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(pe.ParseHeaders()) << e2e::ScrPath() << " is no PE file"; }
  PeFile pe{e2e::ScrPath()};
};

TEST_F(ImportTable, IsA32BitGuiProgramForSubsystem40) {
  EXPECT_EQ(pe.U16(pe.nt + 4), 0x014Cu) << "machine: i386";
  EXPECT_EQ(pe.U16(pe.optional), 0x010Bu) << "optional header: PE32";
  EXPECT_EQ(pe.U16(pe.optional + 68), 2u) << "subsystem: Windows GUI";
  EXPECT_EQ(pe.U16(pe.optional + 48), 4u) << "major subsystem version";
  EXPECT_EQ(pe.U16(pe.optional + 50), 0u) << "minor subsystem version";
  EXPECT_EQ(pe.U16(pe.nt + 22) & 0x2000, 0u) << "an executable, not a DLL";
}

TEST_F(ImportTable, ImportsOnlyTheAllowedSystemFunctions) {
  uint32_t importRva = pe.Directory(1);
  ASSERT_NE(importRva, 0u) << "no import directory";
  size_t descriptor = pe.Offset(importRva);
  ASSERT_NE(descriptor, 0u);
  std::set<std::string> modules;
  int functions = 0;
  for (;; descriptor += 20) {
    ASSERT_TRUE(pe.Has(descriptor, 20)) << "import directory runs off the file";
    uint32_t lookup = pe.U32(descriptor), nameRva = pe.U32(descriptor + 12),
             firstThunk = pe.U32(descriptor + 16);
    if (nameRva == 0 && firstThunk == 0) break;
    std::string module = Upper(pe.Text(pe.Offset(nameRva)));
    modules.insert(module);
    auto allowed = kAllowed.find(module);
    EXPECT_NE(allowed, kAllowed.end()) << "imports from a module it must not use: " << module;
    size_t thunk = pe.Offset(lookup ? lookup : firstThunk);
    ASSERT_NE(thunk, 0u) << module;
    for (;; thunk += 4) {
      ASSERT_TRUE(pe.Has(thunk, 4)) << module;
      uint32_t entry = pe.U32(thunk);
      if (entry == 0) break;
      ++functions;
      if (entry & 0x80000000u) {
        ADD_FAILURE() << module << " imported by ordinal " << (entry & 0xFFFF);
        continue;
      }
      std::string function = pe.Text(pe.Offset(entry) + 2);
      if (allowed != kAllowed.end())
        EXPECT_TRUE(allowed->second.count(function))
            << "stray import " << module << "!" << function;
    }
  }
  // Each module serves a part of the program: one that is missing means that part is missing too.
  std::set<std::string> expected;
  for (const auto& [module, names] : kAllowed) expected.insert(module);
  EXPECT_EQ(modules, expected);
  EXPECT_GT(functions, 0);
  uint32_t delayed = pe.Directory(13);
  EXPECT_EQ(delayed, 0u) << "delay-load imports reach further modules";
}

}  // namespace
