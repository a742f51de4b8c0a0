// The MB image format: its header, what each kind carries, and the token bytes of its streams. The
// library's loader and decoders, mbmtool and the fuzz target all read the format from here.
//
// Header (12 bytes, little-endian, unaligned):
//   0  2  magic "MB"
//   2  4  width, signed, not negative
//   6  4  height, signed, not negative
//  10  1  kind (below)
//  11  1  compression, 0 always raw
//  12     the stream, up to where its decoder has produced the last pixel
//
// kind depth compression  palette block                   pixel data
//  0    1    0, 1         fixed: 2 entries (8 bytes)      0: raw 1-bit rows, height x ceil(width / 8) bytes
//  1    1    0, 1         none                            1: 1-bit runs
//  2    8    0            fixed: 256 entries (1024 bytes) raw, width x height bytes
//  2    8    1 to 4       counted                         8-bit schemes 1 to 4
//  3    8    0            1024 bytes, skipped             raw, width x height bytes
//  3    8    1            none                            8-bit scheme 1
//  4   24    0, 1         none                            0: raw red, green, blue; 1: 24-bit runs
//  5   32    0, 1, 2      none                            0: raw transparency, red, green, blue;
//                                                         1: 32-bit runs; 2: 32-bit escapes
//
// A palette entry is transparency, red, green, blue. A counted block is a 16-bit count from 1 to 256
// and that many entries; the rest of the 256 are zero.
//
// Tokens (n is the number of pixels):
//   1-bit runs        b                  value b & 1, n = (b >> 1) + 1 (1..128)
//   8-bit scheme 1    c v                n = c + 1 (1..256)
//   8-bit scheme 2    00..FE             a literal
//                     FF c v             n = c + 4 (4..259)
//   8-bit scheme 3    00..7F             a literal
//                     80..FF v           n = b - 125 (3..130)
//   8-bit scheme 4    00..FD             a literal
//                     FF c v             n = c + 4 (4..259)
//                     FE lo hi v         n = lo + 256 hi + 260 (260..65795)
//   24-bit runs       c r g b            n = c + 1 (1..256)
//   32-bit runs       c t r g b          n = c + 1 (1..256)
//   32-bit escapes    q0 q1 q2 q3        q0 != FF, or q0 = FF and q1 = 00: the literal q0 q1 q2 q3
//                     FF 01 lo hi t r g b  n = lo + 256 hi + 256 (256..65791)
//                     FF q1 q2 q3 x y    q1 = 02..FF: n = q1, the pixel q2 q3 x y
//
// There is no end marker: a stream ends with the token that completes the last pixel. A run that
// would pass the last pixel is refused (at 1 bit only a run of ones; zeros past the end are accepted),
// and so is a stream that ends before its last token does.
#pragma once
#include <stddef.h>

const size_t MbmHeaderSize = 12;

const int MbmPaletteEntryBytes = 4;
const int MbmFullPaletteEntries = 256;  // also the most that a counted block lists

// Token bytes.
const unsigned char MbmRunToken = 0xFF;        // schemes 2 and 4: FF c v
const unsigned char MbmLongRunToken = 0xFE;    // scheme 4: FE lo hi v
const unsigned char MbmShortRunToken = 0x80;   // scheme 3: 80..FF v, and every byte below it a literal
const int MbmShortRunBias = 125;               // scheme 3: n = b - 125
const int MbmRunBias = 4;                      // schemes 2 and 4: n = c + 4
const int MbmLongRunBias = 260;                // scheme 4: n = lo + 256 hi + 260
const unsigned char MbmEscapeToken = 0xFF;     // 32-bit escapes: FF, then what the next byte says
const unsigned char MbmEscapedLiteral = 0x00;  // FF 00 q2 q3: a literal that starts with FF
const unsigned char MbmLongEscape = 0x01;      // FF 01 lo hi t r g b
const int MbmLongEscapeBias = 256;             // FF 01: n = lo + 256 hi + 256

// The little-endian values at AT, as the header and the streams store them.
inline int MbmReadInt16(const unsigned char* at) { return at[0] | at[1] << 8; }
inline int MbmReadInt32(const unsigned char* at) {
  unsigned int value = at[0] | at[1] << 8 | at[2] << 16 | static_cast<unsigned int>(at[3]) << 24;
  return static_cast<int>(value);
}

struct MbmHeader {
  int width;
  int height;
  int kind;
  int compression;
};

inline bool MbmHasMagic(const unsigned char* blob, size_t length) {
  return length >= 2 && blob[0] == 'M' && blob[1] == 'B';
}

// The header's fields, as they stand; false when LENGTH is shorter than the header. The magic is
// not looked at.
inline bool MbmReadHeader(const unsigned char* blob, size_t length, MbmHeader* header) {
  if (length < MbmHeaderSize) return false;
  header->width = MbmReadInt32(blob + 2);
  header->height = MbmReadInt32(blob + 6);
  header->kind = blob[10];
  header->compression = blob[11];
  return true;
}

// Bits per pixel of a kind; 0 for any other kind.
inline int MbmKindDepth(int kind) {
  static const int depths[] = {1, 1, 8, 8, 24, 32};
  return kind >= 0 && kind <= 5 ? depths[kind] : 0;
}

// Kinds 0 and 2 carry a palette; an image with one has 2 entries at 1 bit and 256 at 8 bits.
inline bool MbmKindHasPalette(int kind) { return kind == 0 || kind == 2; }
inline int MbmPaletteEntries(int bitsPerPixel) {
  return bitsPerPixel == 1 ? 2 : bitsPerPixel == 8 ? MbmFullPaletteEntries : 0;
}
inline int MbmKindPaletteEntries(int kind) { return MbmKindHasPalette(kind) ? MbmPaletteEntries(MbmKindDepth(kind)) : 0; }

// Kind 2's palette block is counted except when raw; every other palette block is fixed.
inline bool MbmPaletteIsCounted(int kind, int compression) { return kind == 2 && compression > 0; }

// The compressions that KIND accepts are 0 to MbmLastCompression(KIND); -1 for an unknown kind.
inline int MbmLastCompression(int kind) {
  static const int last[] = {1, 1, 4, 1, 1, 2};
  return kind >= 0 && kind <= 5 ? last[kind] : -1;
}
