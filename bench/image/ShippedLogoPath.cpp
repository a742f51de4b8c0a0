// shipped_logo_path.exe: the about box's logo path as Dormalux.scr runs it, from the stored logo
// (resource 104 of the program's own resource set) to a packed DIB, timed under Wine. It is built
// and linked like Dormalux.scr (bench/image/CMakeLists.txt): the program's compiler flags, its own
// entry, no C runtime, and the copy and fill routines of host/NoCrt.cpp.
//
// Prints one line per repetition, "repetition N: T ns", then "median: T ns" for one
// MbmImage::Load and MbmImage::BuildPackedDib, the work of BM_LogoPath_MbmLoadAndPackedDib.
#include <windows.h>

#include "image/MbmImage.h"
#include "resources/ResourceIds.h"

namespace {

const int kRepetitions = 5;
const long long kBatchNanoseconds = 200000000;  // each repetition runs for about 0.2 s

void Print(const char* text) {
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
}

long long Now(long long frequency) {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000000000 / frequency;
}

// The same face as the native benchmark; the sum of a few bytes keeps the block from being unused.
unsigned RunOnce(const unsigned char* blob, DWORD length) {
  MbmImage logo;
  logo.Load(blob, length);
  unsigned char* dib = logo.BuildPackedDib(0x00D8E9EC, false);
  unsigned sum = dib ? dib[40] + dib[1064] + dib[logo.PackedDibSize() - 1] : 0;
  MbmFree(dib);
  return sum;
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) void ShippedLogoPathEntry() {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_LOGO), RT_MBM);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const unsigned char* blob = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  MbmImage check;
  if (!blob || check.Load(blob, SizeofResource(module, found)) != MbmOk) {
    Print("the stored logo does not load\n");
    ExitProcess(1);
  }
  check.Release();
  const DWORD length = SizeofResource(module, found);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);

  // The heap keeps the pages that the loop frees, as the native benchmark's does (mallopt). Wine
  // decommits the top of its heap in 64 KiB steps when a block there is freed: a block left above
  // the space that the loop uses keeps that space committed.
  HANDLE heap = GetProcessHeap();
  void* below = HeapAlloc(heap, 0, 256 * 1024);
  void* pin = HeapAlloc(heap, 0, 256 * 1024);
  HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, pin, 16);
  HeapFree(heap, 0, below);

  volatile unsigned sink = 0;
  for (int i = 0; i < 1000; ++i) sink = sink + RunOnce(blob, length);  // warm the heap and caches
  long long times[kRepetitions];
  char line[64];
  for (int r = 0; r < kRepetitions; ++r) {
    long long iterations = 0;
    const long long start = Now(frequency.QuadPart);
    long long elapsed;
    do {
      for (int i = 0; i < 100; ++i) sink = sink + RunOnce(blob, length);
      iterations += 100;
      elapsed = Now(frequency.QuadPart) - start;
    } while (elapsed < kBatchNanoseconds);
    times[r] = elapsed / iterations;
    wsprintfA(line, "repetition %d: %d ns\n", r + 1, static_cast<int>(times[r]));
    Print(line);
  }
  for (int i = 1; i < kRepetitions; ++i)
    for (int j = i; j > 0 && times[j - 1] > times[j]; --j) {
      long long t = times[j];
      times[j] = times[j - 1];
      times[j - 1] = t;
    }
  wsprintfA(line, "median: %d ns\n", static_cast<int>(times[kRepetitions / 2]));
  Print(line);
  ExitProcess(0);
}
