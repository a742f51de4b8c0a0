// Dormalux.scr has no C runtime: SaverEntry is the process entry, and these few routines, which the
// compiler may call for block copies and fills, come from here instead of a runtime library.
#include <stddef.h>

extern "C" {

// The compiler must not turn these loops back into calls of themselves.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void* memcpy(void* to, const void* from, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  const unsigned char* s = static_cast<const unsigned char*>(from);
  while (n--) *d++ = *s++;
  return to;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void* memmove(void* to, const void* from, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  const unsigned char* s = static_cast<const unsigned char*>(from);
  if (d < s) {
    while (n--) *d++ = *s++;
  } else {
    while (n--) d[n] = s[n];
  }
  return to;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void* memset(void* to, int value, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  while (n--) *d++ = static_cast<unsigned char>(value);
  return to;
}

// Static objects' destructors would be registered here. The process ends with ExitProcess, which
// runs none of them, so there is nothing to keep.
int atexit(void (*)(void)) { return 0; }

}
