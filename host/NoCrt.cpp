// Dormalux.scr has no C runtime: SaverEntry is the process entry, and these few routines, which the
// compiler calls for block copies and fills, come from here instead of a runtime library. They are
// exactly the ones that the program links: a new need shows as a link error, not as a routine that
// nothing runs.
//
// Long blocks go to the processor's string instructions, which current processors run at close to
// the speed of memory; their start-up costs more than a short block, which is moved four bytes at a
// time, the last four overlapping the ones before. The compiler must not turn these loops back into
// calls of the routines themselves. Each starts on a 16-byte boundary: the decoders call them for
// every run, and where their loops fall would otherwise depend on the code before them (without it
// the logo's decoding under Wine took 6 % longer once one routine less came first).
#include <stddef.h>

namespace {

typedef unsigned int __attribute__((may_alias, aligned(1))) Unaligned32;
const size_t kStringInstructionFrom = 256;

inline unsigned int Get(const unsigned char* at) { return *reinterpret_cast<const Unaligned32*>(at); }
inline void Put(unsigned char* at, unsigned int value) { *reinterpret_cast<Unaligned32*>(at) = value; }

}  // namespace

extern "C" {

__attribute__((optimize("no-tree-loop-distribute-patterns"), aligned(16))) void* memcpy(void* to, const void* from, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  const unsigned char* s = static_cast<const unsigned char*>(from);
  if (n >= kStringInstructionFrom) {
    __asm__ volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  } else if (n >= 4) {
    size_t i = 0;
    for (; i + 16 < n; i += 16) {
      Put(d + i, Get(s + i));
      Put(d + i + 4, Get(s + i + 4));
      Put(d + i + 8, Get(s + i + 8));
      Put(d + i + 12, Get(s + i + 12));
    }
    for (; i + 4 < n; i += 4) Put(d + i, Get(s + i));
    Put(d + n - 4, Get(s + n - 4));
  } else {
    while (n--) *d++ = *s++;
  }
  return to;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"), aligned(16))) void* memset(void* to, int value, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  if (n >= kStringInstructionFrom) {
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  } else if (n >= 4) {
    const unsigned int pattern = static_cast<unsigned char>(value) * 0x01010101u;
    size_t i = 0;
    for (; i + 16 < n; i += 16) {
      Put(d + i, pattern);
      Put(d + i + 4, pattern);
      Put(d + i + 8, pattern);
      Put(d + i + 12, pattern);
    }
    for (; i + 4 < n; i += 4) Put(d + i, pattern);
    Put(d + n - 4, pattern);
  } else {
    while (n--) *d++ = static_cast<unsigned char>(value);
  }
  return to;
}

// Static objects' destructors would be registered here. The process ends with ExitProcess, which
// runs none of them, so there is nothing to keep.
int atexit(void (*)(void)) { return 0; }

}
