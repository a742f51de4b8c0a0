// The program's own copy and fill routines (host/NoCrt.cpp), under names of their own so that they
// sit beside the C runtime's: every length through each of their paths and any alignment, against a
// byte-by-byte copy, with the bytes around the target untouched.
#define memcpy NoCrtMemcpy
#define memset NoCrtMemset
#define atexit NoCrtAtexit
#include "host/NoCrt.cpp"
#undef memcpy
#undef memset
#undef atexit

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

const size_t kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 130, 255, 256, 257, 290, 1024, 4099};
const size_t kGuard = 40;

Bytes Pattern(size_t n, unsigned seed) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + seed * 7 + (i >> 8));
  return bytes;
}

TEST(NoCrt, MemcpyCopiesExactlyTheBlockAtAnyAlignment) {
  for (size_t n : kLengths) {
    for (size_t from = 0; from < 4; ++from) {
      for (size_t to = 0; to < 4; ++to) {
        const Bytes source = Pattern(n + 8, static_cast<unsigned>(n));
        Bytes target = Pattern(n + 2 * kGuard, 99), expected = target;
        for (size_t i = 0; i < n; ++i) expected[kGuard + to + i] = source[from + i];
        EXPECT_EQ(NoCrtMemcpy(&target[kGuard + to], &source[from], n), &target[kGuard + to]);
        ASSERT_EQ(target, expected) << n << " bytes from offset " << from << " to offset " << to;
      }
    }
  }
}

TEST(NoCrt, MemsetFillsExactlyTheBlockWithTheValuesLowByte) {
  for (size_t n : kLengths) {
    for (int value : {0x00, 0x5A, 0x80, 0xFF, -1, 0x1FE}) {
      for (size_t to = 0; to < 4; ++to) {
        Bytes target = Pattern(n + 2 * kGuard, 5), expected = target;
        for (size_t i = 0; i < n; ++i) expected[kGuard + to + i] = static_cast<unsigned char>(value);
        EXPECT_EQ(NoCrtMemset(&target[kGuard + to], value, n), &target[kGuard + to]);
        ASSERT_EQ(target, expected) << n << " bytes of " << value << " at offset " << to;
      }
    }
  }
}

}  // namespace
