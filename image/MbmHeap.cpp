// The library's one allocation pair. Every buffer it hands out or keeps comes from here and goes back
// here, so a block is always released by the heap that made it.
#include "image/MbmImage.h"

#ifdef _WIN32

void* MbmAllocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void MbmFree(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

#else
#include <stdlib.h>

void* MbmAllocate(size_t size) { return malloc(size); }

void MbmFree(void* block) { free(block); }

#endif
