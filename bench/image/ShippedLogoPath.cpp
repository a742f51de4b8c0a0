// shipped_logo_path.exe: the about box's logo path as Dormalux.scr runs it, from the stored logo
// (resource 104 of the program's own resource set) to a packed DIB, timed under Wine. It is built
// and linked like Dormalux.scr (bench/image/CMakeLists.txt): the program's compiler flags, its own
// entry, no C runtime, and the copy and fill routines of host/NoCrt.cpp.
//
// Times one MbmImage::Load and MbmImage::BuildPackedDib, the work of the native benchmark
// BM_LogoPath_MbmLoadAndPackedDib: a line for each repetition, then "median, heap giving pages
// back: T ns" and "median: T ns", the figure beside the native one.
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

// The median of kRepetitions, each the mean time of one run over about 0.2 s; prints each under LABEL.
long long MedianTime(const unsigned char* blob, DWORD length, long long frequency, const char* label) {
  volatile unsigned sink = 0;
  for (int i = 0; i < 1000; ++i) sink = sink + RunOnce(blob, length);  // warm the heap and caches
  long long times[kRepetitions];
  char line[96];
  for (int r = 0; r < kRepetitions; ++r) {
    long long iterations = 0;
    const long long start = Now(frequency);
    long long elapsed;
    do {
      for (int i = 0; i < 100; ++i) sink = sink + RunOnce(blob, length);
      iterations += 100;
      elapsed = Now(frequency) - start;
    } while (elapsed < kBatchNanoseconds);
    times[r] = elapsed / iterations;
    wsprintfA(line, "%s, repetition %d: %d ns\n", label, r + 1, static_cast<int>(times[r]));
    Print(line);
  }
  for (int i = 1; i < kRepetitions; ++i)
    for (int j = i; j > 0 && times[j - 1] > times[j]; --j) {
      long long t = times[j];
      times[j] = times[j - 1];
      times[j - 1] = t;
    }
  return times[kRepetitions / 2];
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

  // First with the heap as Wine runs it: it decommits the top of the heap in 64 KiB steps when a
  // block there is freed, and commits it again for the next, so each run may pay for fresh pages.
  const long long asItComes = MedianTime(blob, length, frequency.QuadPart, "heap giving pages back");
  // Then with the heap keeping the pages that the loop frees, as the native benchmark's does
  // (mallopt): a block left above the space that the loop uses keeps that space committed.
  HANDLE heap = GetProcessHeap();
  void* below = HeapAlloc(heap, 0, 256 * 1024);
  void* pin = HeapAlloc(heap, 0, 256 * 1024);
  HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, pin, 16);
  HeapFree(heap, 0, below);
  const long long kept = MedianTime(blob, length, frequency.QuadPart, "heap keeping its pages");

  char line[96];
  wsprintfA(line, "median, heap giving pages back: %d ns\n", static_cast<int>(asItComes));
  Print(line);
  wsprintfA(line, "median: %d ns\n", static_cast<int>(kept));
  Print(line);
  ExitProcess(0);
}
