// The MB streams that follow the 12-byte header (MbmImage.cpp), and their four decoders.
//
// kind compression  palette block                   pixel data
//  0    0, 1        fixed: 2 entries (8 bytes)      0: raw 1-bit rows, height x ceil(width / 8) bytes
//  1    0, 1        none                            1: 1-bit runs
//  2    0           fixed: 256 entries (1024 bytes) raw, width x height bytes
//  2    1 to 4      counted                         8-bit schemes 1 to 4
//  3    0           1024 bytes, skipped             raw, width x height bytes
//  3    1           none                            8-bit scheme 1
//  4    0, 1        none                            0: raw red, green, blue; 1: 24-bit runs
//  5    0, 1, 2     none                            0: raw transparency, red, green, blue;
//                                                   1: 32-bit runs; 2: 32-bit escapes
//
// A palette entry is transparency, red, green, blue. A counted block is a 16-bit count from 1 to 256
// and that many entries; the rest of the 256 are zero. Counts are little-endian.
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
#include "image/MbmDecoders.h"

#include <string.h>

#include "image/MbmSizes.h"

namespace {

struct Stream {
  const unsigned char* at;
  const unsigned char* end;
  size_t Left() const { return static_cast<size_t>(end - at); }
};

// Allocates both buffers, sized from the header alone. A picture whose pixel buffer or packed DIB
// would not fit in a signed 32-bit size is refused before any allocation is tried.
MbmResult AllocateBuffers(MbmImage& image, int paletteEntries, int* pixelBytes) {
  int bytes = MbmPixelBytes(image.width, image.height, image.bitsPerPixel);
  if (bytes < 0 || MbmPackedDibBytes(image.width, image.height, image.bitsPerPixel) < 0) return MbmOutOfMemory;
  if (paletteEntries > 0) {
    image.palette = static_cast<MbmColour*>(MbmAllocate(static_cast<size_t>(paletteEntries) * sizeof(MbmColour)));
  }
  // A picture without pixels still gets its (non-null) buffer.
  image.pixels = static_cast<unsigned char*>(MbmAllocate(bytes > 0 ? static_cast<size_t>(bytes) : 1));
  if ((paletteEntries > 0 && !image.palette) || !image.pixels) return MbmOutOfMemory;
  *pixelBytes = bytes;
  return MbmOk;
}

MbmResult ReadFixedPalette(Stream& stream, MbmColour* palette, int entries) {
  size_t bytes = static_cast<size_t>(entries) * sizeof(MbmColour);
  if (stream.Left() < bytes) return MbmBadStream;
  memcpy(palette, stream.at, bytes);
  stream.at += bytes;
  return MbmOk;
}

MbmResult ReadCountedPalette(Stream& stream, MbmColour* palette) {
  memset(palette, 0, 256 * sizeof(MbmColour));
  if (stream.Left() < 2) return MbmBadStream;
  int count = stream.at[0] | stream.at[1] << 8;
  stream.at += 2;
  if (count == 0 || count > 256) return MbmBadStream;
  return ReadFixedPalette(stream, palette, count);
}

MbmResult CopyRaw(Stream& stream, unsigned char* pixels, int bytes) {
  if (stream.Left() < static_cast<size_t>(bytes)) return MbmBadStream;
  memcpy(pixels, stream.at, static_cast<size_t>(bytes));
  stream.at += bytes;
  return MbmOk;
}

// Literal-heavy streams are copied a machine word at a time while a whole word of the stream holds
// only literal bytes, and there are that many pixels left to fill.
typedef size_t Word;
const Word kOnes = ~static_cast<Word>(0) / 255;
const Word kHighs = kOnes * 0x80;

inline bool HasZeroByte(Word w) { return ((w - kOnes) & ~w & kHighs) != 0; }

enum LiteralRule { BelowHex80, NotHexFF, BelowHexFE };

template <LiteralRule rule>
inline bool AllLiterals(Word w) {
  if (rule == BelowHex80) return (w & kHighs) == 0;
  if (rule == NotHexFF) return !HasZeroByte(~w);
  return !HasZeroByte(~w & (kOnes * 0xFE));
}

template <LiteralRule rule>
inline void CopyLiteralWords(Stream& stream, unsigned char* pixels, int& count, int total) {
  while (total - count >= static_cast<int>(sizeof(Word)) && stream.Left() >= sizeof(Word)) {
    Word w;
    memcpy(&w, stream.at, sizeof w);
    if (!AllLiterals<rule>(w)) return;
    memcpy(pixels + count, &w, sizeof w);
    stream.at += sizeof w;
    count += static_cast<int>(sizeof w);
  }
}

// A run is checked whole before any of it is written. Inlined even where size counts, as in the
// program: a call for each short run would cost more than the run.
__attribute__((always_inline)) inline bool PutRun(unsigned char* pixels, int& count, int total, int n, int value) {
  if (n > total - count) return false;
  memset(pixels + count, value, static_cast<size_t>(n));
  count += n;
  return true;
}

// 8-bit schemes: a literal always fits, since a token is read only while pixels remain.
MbmResult DecodeScheme1(Stream& stream, unsigned char* pixels, int total) {
  int count = 0;
  while (count < total) {
    if (stream.Left() < 2) return MbmBadStream;
    int n = stream.at[0] + 1;
    int value = stream.at[1];
    stream.at += 2;
    if (!PutRun(pixels, count, total, n, value)) return MbmBadStream;
  }
  return MbmOk;
}

MbmResult DecodeScheme2(Stream& stream, unsigned char* pixels, int total) {
  int count = 0;
  while (count < total) {
    CopyLiteralWords<NotHexFF>(stream, pixels, count, total);
    if (count == total) break;
    if (stream.Left() < 1) return MbmBadStream;
    int b = *stream.at++;
    if (b != 0xFF) {
      pixels[count++] = static_cast<unsigned char>(b);
      continue;
    }
    if (stream.Left() < 2) return MbmBadStream;
    int n = stream.at[0] + 4;
    int value = stream.at[1];
    stream.at += 2;
    if (!PutRun(pixels, count, total, n, value)) return MbmBadStream;
  }
  return MbmOk;
}

MbmResult DecodeScheme3(Stream& stream, unsigned char* pixels, int total) {
  int count = 0;
  while (count < total) {
    CopyLiteralWords<BelowHex80>(stream, pixels, count, total);
    if (count == total) break;
    if (stream.Left() < 1) return MbmBadStream;
    int b = *stream.at++;
    if (b < 0x80) {
      pixels[count++] = static_cast<unsigned char>(b);
      continue;
    }
    if (stream.Left() < 1) return MbmBadStream;
    int n = b - 125;
    int value = *stream.at++;
    if (!PutRun(pixels, count, total, n, value)) return MbmBadStream;
  }
  return MbmOk;
}

MbmResult DecodeScheme4(Stream& stream, unsigned char* pixels, int total) {
  int count = 0;
  while (count < total) {
    CopyLiteralWords<BelowHexFE>(stream, pixels, count, total);
    if (count == total) break;
    if (stream.Left() < 1) return MbmBadStream;
    int b = *stream.at++;
    int n, value;
    if (b < 0xFE) {
      pixels[count++] = static_cast<unsigned char>(b);
      continue;
    }
    if (b == 0xFF) {
      if (stream.Left() < 2) return MbmBadStream;
      n = stream.at[0] + 4;
      value = stream.at[1];
      stream.at += 2;
    } else {
      if (stream.Left() < 3) return MbmBadStream;
      n = (stream.at[0] | stream.at[1] << 8) + 260;
      value = stream.at[2];
      stream.at += 3;
    }
    if (!PutRun(pixels, count, total, n, value)) return MbmBadStream;
  }
  return MbmOk;
}

void FillRgb(unsigned char* to, const unsigned char* rgb, int n) {
  unsigned char r = rgb[0], g = rgb[1], b = rgb[2];
  for (int i = 0; i < n; ++i, to += 3) {
    to[0] = r;
    to[1] = g;
    to[2] = b;
  }
}

void FillQuads(unsigned char* to, const unsigned char* quad, int n) {
  unsigned int pattern;
  memcpy(&pattern, quad, 4);
  for (int i = 0; i < n; ++i) memcpy(to + 4 * static_cast<size_t>(i), &pattern, 4);
}

// Sets the bits of pixels FROM to FROM + N - 1 of one 1-bit row; all of them lie in the row.
void SetBits(unsigned char* row, int from, int n) {
  int last = from + n - 1;
  int firstByte = from >> 3, lastByte = last >> 3;
  unsigned char head = static_cast<unsigned char>(0xFF >> (from & 7));
  unsigned char tail = static_cast<unsigned char>(0xFF << (7 - (last & 7)));
  if (firstByte == lastByte) {
    row[firstByte] |= static_cast<unsigned char>(head & tail);
    return;
  }
  row[firstByte] |= head;
  memset(row + firstByte + 1, 0xFF, static_cast<size_t>(lastByte - firstByte - 1));
  row[lastByte] |= tail;
}

// The position is kept as row and column: width x height can exceed 32 bits at 1 bit per pixel.
MbmResult DecodeMonoRuns(Stream& stream, MbmImage& image, int stride) {
  const int width = image.width, height = image.height;
  int row = 0, column = 0;
  while (row < height) {
    if (stream.Left() < 1) return MbmBadStream;
    int b = *stream.at++;
    int n = (b >> 1) + 1;
    if ((b & 1) == 0) {
      if (n < width - column) {
        column += n;
        continue;
      }
      n -= width - column;
      row += 1 + n / width;
      column = n % width;
      continue;
    }
    while (n > 0) {
      if (row >= height) return MbmBadStream;
      int k = width - column < n ? width - column : n;
      SetBits(image.pixels + static_cast<size_t>(row) * static_cast<size_t>(stride), column, k);
      column += k;
      n -= k;
      if (column == width) {
        column = 0;
        ++row;
      }
    }
  }
  return MbmOk;
}

}  // namespace

MbmResult DecodeMono(MbmImage& image, const unsigned char* stream, size_t length, int kind, int compression) {
  if (compression != 0 && compression != 1) return MbmBadCompression;
  int bytes = 0;
  MbmResult result = AllocateBuffers(image, kind == 0 ? 2 : 0, &bytes);
  if (result != MbmOk) return result;
  Stream in = {stream, stream + length};
  if (kind == 0) {
    result = ReadFixedPalette(in, image.palette, 2);
    if (result != MbmOk) return result;
  }
  if (compression == 0) return CopyRaw(in, image.pixels, bytes);
  memset(image.pixels, 0, static_cast<size_t>(bytes));
  if (image.width == 0 || image.height == 0) return MbmOk;
  return DecodeMonoRuns(in, image, MbmRowStride(image.width, 1));
}

MbmResult DecodeIndexed(MbmImage& image, const unsigned char* stream, size_t length, int kind, int compression) {
  if (compression > (kind == 2 ? 4 : 1)) return MbmBadCompression;
  int total = 0;
  MbmResult result = AllocateBuffers(image, kind == 2 ? 256 : 0, &total);
  if (result != MbmOk) return result;
  Stream in = {stream, stream + length};
  if (kind == 2) {
    result = compression == 0 ? ReadFixedPalette(in, image.palette, 256) : ReadCountedPalette(in, image.palette);
    if (result != MbmOk) return result;
  } else if (compression == 0) {
    if (in.Left() < 1024) return MbmBadStream;
    in.at += 1024;
  }
  switch (compression) {
    case 0: return CopyRaw(in, image.pixels, total);
    case 1: return DecodeScheme1(in, image.pixels, total);
    case 2: return DecodeScheme2(in, image.pixels, total);
    case 3: return DecodeScheme3(in, image.pixels, total);
    default: return DecodeScheme4(in, image.pixels, total);
  }
}

MbmResult DecodeRgb(MbmImage& image, const unsigned char* stream, size_t length, int compression) {
  if (compression != 0 && compression != 1) return MbmBadCompression;
  int bytes = 0;
  MbmResult result = AllocateBuffers(image, 0, &bytes);
  if (result != MbmOk) return result;
  Stream in = {stream, stream + length};
  if (compression == 0) return CopyRaw(in, image.pixels, bytes);
  const int total = bytes / 3;
  int count = 0;
  while (count < total) {
    if (in.Left() < 4) return MbmBadStream;
    int n = in.at[0] + 1;
    if (n > total - count) return MbmBadStream;
    FillRgb(image.pixels + 3 * static_cast<size_t>(count), in.at + 1, n);
    in.at += 4;
    count += n;
  }
  return MbmOk;
}

MbmResult DecodeArgb(MbmImage& image, const unsigned char* stream, size_t length, int compression) {
  if (compression > 2) return MbmBadCompression;
  int bytes = 0;
  MbmResult result = AllocateBuffers(image, 0, &bytes);
  if (result != MbmOk) return result;
  Stream in = {stream, stream + length};
  if (compression == 0) return CopyRaw(in, image.pixels, bytes);
  const int total = bytes / 4;
  int count = 0;
  while (count < total) {
    unsigned char* to = image.pixels + 4 * static_cast<size_t>(count);
    int n;
    unsigned char pixel[4];
    if (compression == 1) {
      if (in.Left() < 5) return MbmBadStream;
      n = in.at[0] + 1;
      memcpy(pixel, in.at + 1, 4);
      in.at += 5;
    } else {
      if (in.Left() < 4) return MbmBadStream;
      if (in.at[0] != 0xFF || in.at[1] == 0x00) {
        memcpy(to, in.at, 4);
        in.at += 4;
        ++count;
        continue;
      }
      if (in.at[1] == 0x01) {
        if (in.Left() < 8) return MbmBadStream;
        n = (in.at[2] | in.at[3] << 8) + 256;
        memcpy(pixel, in.at + 4, 4);
        in.at += 8;
      } else {
        if (in.Left() < 6) return MbmBadStream;
        n = in.at[1];
        memcpy(pixel, in.at + 2, 4);
        in.at += 6;
      }
    }
    if (n > total - count) return MbmBadStream;
    FillQuads(to, pixel, n);
    count += n;
  }
  return MbmOk;
}
