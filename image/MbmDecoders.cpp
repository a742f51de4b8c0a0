// The four decoders of the MB streams that follow the header. The streams' layout, their tokens and
// the names of the token bytes are in image/MbmFormat.h.
#include "image/MbmDecoders.h"

#include <string.h>

#include "image/MbmSizes.h"

namespace {

// A cursor over the unread bytes, passed by reference so that each helper resumes where the last
// one stopped. AT must never pass END: Left() would then turn a negative difference into a huge
// size, so each read is preceded by a check of Left().
struct Stream {
  const unsigned char* at;
  const unsigned char* end;
  size_t Left() const { return static_cast<size_t>(end - at); }
};

// Allocates both buffers, sized from the header alone. A picture whose pixel buffer or packed DIB
// would not fit in a signed 32-bit size is refused before any allocation is tried.
MbmResult AllocateBuffers(MbmImage& image, int paletteEntries, int* pixelBytes) {
  int bytes = MbmPixelBytes(image.width, image.height, image.bitsPerPixel);
  // A negative size stands for one that does not fit, so it has to be caught before the casts to
  // size_t below.
  if (bytes < 0 || MbmPackedDibBytes(image.width, image.height, image.bitsPerPixel) < 0) return MbmOutOfMemory;
  if (paletteEntries > 0) {
    image.palette = static_cast<MbmColour*>(MbmAllocate(static_cast<size_t>(paletteEntries) * sizeof(MbmColour)));
  }
  // A picture without pixels still gets its (non-null) buffer.
  image.pixels = static_cast<unsigned char*>(MbmAllocate(bytes > 0 ? static_cast<size_t>(bytes) : 1));
  // With paletteEntries 0 the palette stays null, and DecodeMono and DecodeIndexed test just that
  // to learn whether the stream opens with a palette they must keep.
  if ((paletteEntries > 0 && !image.palette) || !image.pixels) return MbmOutOfMemory;
  *pixelBytes = bytes;
  return MbmOk;
}

// MbmColour is four single bytes in the stream's own order, so entries are copied as they stand.
// On failure the cursor has not moved.
MbmResult ReadFixedPalette(Stream& stream, MbmColour* palette, int entries) {
  size_t bytes = static_cast<size_t>(entries) * sizeof(MbmColour);
  if (stream.Left() < bytes) return MbmBadStream;
  memcpy(palette, stream.at, bytes);
  stream.at += bytes;
  return MbmOk;
}

MbmResult ReadCountedPalette(Stream& stream, MbmColour* palette) {
  // Entries beyond the count stay zero, which is opaque black, so a pixel that indexes past the
  // listed colours still finds a defined one.
  memset(palette, 0, MbmFullPaletteEntries * sizeof(MbmColour));
  if (stream.Left() < 2) return MbmBadStream;
  int count = MbmReadInt16(stream.at);
  stream.at += 2;
  // Two unsigned bytes cannot give a negative count. The full 256 is stored as 00 01 and accepted;
  // 0 is refused, as is 257 or more.
  if (count == 0 || count > MbmFullPaletteEntries) return MbmBadStream;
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
// All ones divided by 255 leaves 01 in every byte, 0x01010101 for a 32-bit word, whatever the size
// of Word. Multiplying it by a byte value repeats that value in every byte.
const Word kOnes = ~static_cast<Word>(0) / 255;
const Word kHighs = kOnes * 0x80;

// Subtracting 1 sets the top bit of a 00 byte, and ~w drops bytes whose top bit was set already:
// 00 gives FF & FF & 80 = 80, while 81 gives 80 & 7E & 80 = 0. A borrow can also flag a byte above
// a zero one, so the result tells whether there is a zero byte, not where.
inline bool HasZeroByte(Word w) { return ((w - kOnes) & ~w & kHighs) != 0; }

// The bytes that are literals in schemes 3, 2 and 4, in that order.
enum LiteralRule { BelowHex80, NotHexFF, BelowHexFE };

template <LiteralRule rule>
inline bool AllLiterals(Word w) {
  if (rule == BelowHex80) return (w & kHighs) == 0;
  // Inverting turns FF into 00, which HasZeroByte can find.
  if (rule == NotHexFF) return !HasZeroByte(~w);
  // ~b & FE is zero for the two token bytes alone: FE inverts to 01 and FF to 00, both masked to
  // 00, while FD inverts to 02 and stays.
  return !HasZeroByte(~w & (kOnes * 0xFE));
}

template <LiteralRule rule>
inline void CopyLiteralWords(Stream& stream, unsigned char* pixels, int& count, int total) {
  // Stops with fewer than a word of pixels or stream left, or at a word that holds a token. That
  // word is left unread, even if it starts with literals, and the caller's byte loop takes it from
  // there.
  while (total - count >= static_cast<int>(sizeof(Word)) && stream.Left() >= sizeof(Word)) {
    Word w;
    // The cursor can stand at any alignment, so the word goes through memcpy. Byte order does not
    // matter, as all bytes get the same test and are stored back in the same order.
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
  // Compared with the room left instead of adding to count, since count + n could overflow an int
  // when total is near its limit.
  if (n > total - count) return false;
  memset(pixels + count, value, static_cast<size_t>(n));
  count += n;
  return true;
}

// 8-bit schemes: a literal always fits, since a token is read only while pixels remain.
MbmResult DecodeScheme1(Stream& stream, unsigned char* pixels, int total) {
  // With total 5, the bytes 02 07 01 09 give n = 3 and n = 2, so the pixels are 07 07 07 09 09. A
  // total of 0 reads nothing and succeeds, here as in the other schemes.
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
    // The word copy may have filled the last pixel. Going on would demand a byte that the stream
    // need not have, or store a literal past the buffer.
    if (count == total) break;
    if (stream.Left() < 1) return MbmBadStream;
    int b = *stream.at++;
    if (b != MbmRunToken) {
      pixels[count++] = static_cast<unsigned char>(b);
      continue;
    }
    if (stream.Left() < 2) return MbmBadStream;
    // The bias makes FF 00 v four pixels. A pixel of value FF can only come from such a run, as a
    // bare FF is always read as the token.
    int n = stream.at[0] + MbmRunBias;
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
    if (b < MbmShortRunToken) {
      pixels[count++] = static_cast<unsigned char>(b);
      continue;
    }
    if (stream.Left() < 1) return MbmBadStream;
    // The token carries its own length: 80 gives 128 - 125 = 3 and FF gives 255 - 125 = 130.
    int n = b - MbmShortRunBias;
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
    // Literals leave the loop body here, so below this test b is FF or FE, and the else branch
    // needs no test of its own.
    if (b < MbmLongRunToken) {
      pixels[count++] = static_cast<unsigned char>(b);
      continue;
    }
    if (b == MbmRunToken) {
      if (stream.Left() < 2) return MbmBadStream;
      n = stream.at[0] + MbmRunBias;
      value = stream.at[1];
      stream.at += 2;
    } else {
      if (stream.Left() < 3) return MbmBadStream;
      // Long runs begin one past the longest short run, 255 + 4 = 259. For example FE 10 01 v
      // gives 16 + 256 + 260 = 532 pixels.
      n = MbmReadInt16(stream.at) + MbmLongRunBias;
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
  // The integer is just a four-byte carrier: memcpy in and out keeps the byte order and asks for
  // no alignment.
  unsigned int pattern;
  memcpy(&pattern, quad, 4);
  for (int i = 0; i < n; ++i) memcpy(to + 4 * static_cast<size_t>(i), &pattern, 4);
}

// Sets the bits of pixels FROM to FROM + N - 1 of one 1-bit row; all of them lie in the row.
void SetBits(unsigned char* row, int from, int n) {
  // N must be at least 1. With from 5 and n 6, last is 10, head is 07 and tail is E0, so bytes 0
  // and 1 receive bits 5 to 7 and 8 to 10.
  int last = from + n - 1;
  int firstByte = from >> 3, lastByte = last >> 3;
  unsigned char head = static_cast<unsigned char>(0xFF >> (from & 7));
  unsigned char tail = static_cast<unsigned char>(0xFF << (7 - (last & 7)));
  if (firstByte == lastByte) {
    // ORed in, so that ones from earlier runs in the same byte survive; this relies on the buffer
    // having been zeroed first.
    row[firstByte] |= static_cast<unsigned char>(head & tail);
    return;
  }
  row[firstByte] |= head;
  memset(row + firstByte + 1, 0xFF, static_cast<size_t>(lastByte - firstByte - 1));
  row[lastByte] |= tail;
}

// The position is kept as row and column: width x height can exceed 32 bits at 1 bit per pixel.
MbmResult DecodeMonoRuns(Stream& stream, MbmImage& image, int stride) {
  // Both must be above 0, as the code divides by width; DecodeMono returns early otherwise. At
  // each token column is below width.
  const int width = image.width, height = image.height;
  int row = 0, column = 0;
  while (row < height) {
    if (stream.Left() < 1) return MbmBadStream;
    int b = *stream.at++;
    int n = (b >> 1) + 1;
    if ((b & 1) == 0) {
      // Zeros only move the position, since the buffer is zero already.
      if (n < width - column) {
        column += n;
        continue;
      }
      // What remains after this row is split into whole rows and a new column. With width 10,
      // column 7 and n 25, 22 remain, so row grows by 3 and column becomes 2. A row past the end
      // just ends the loop.
      n -= width - column;
      row += 1 + n / width;
      column = n % width;
      continue;
    }
    while (n > 0) {
      // Tested for each piece, because a run of ones may cross several rows. One that ends exactly
      // on the last pixel leaves n at 0 and never gets here again.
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
  int bytes = 0;
  MbmResult result = AllocateBuffers(image, MbmKindPaletteEntries(kind), &bytes);
  if (result != MbmOk) return result;
  Stream in = {stream, stream + length};
  if (image.palette) {
    result = ReadFixedPalette(in, image.palette, MbmPaletteEntries(1));
    if (result != MbmOk) return result;
  }
  if (compression == 0) return CopyRaw(in, image.pixels, bytes);
  // DecodeMonoRuns writes only ones, so the zeros have to be in place before it starts.
  memset(image.pixels, 0, static_cast<size_t>(bytes));
  if (image.width == 0 || image.height == 0) return MbmOk;
  return DecodeMonoRuns(in, image, MbmRowStride(image.width, 1));
}

MbmResult DecodeIndexed(MbmImage& image, const unsigned char* stream, size_t length, int kind, int compression) {
  int total = 0;
  MbmResult result = AllocateBuffers(image, MbmKindPaletteEntries(kind), &total);
  if (result != MbmOk) return result;
  Stream in = {stream, stream + length};
  if (image.palette) {
    // The block's form follows the compression: raw pixels come after all 256 entries, compressed
    // ones after a count and that many entries.
    result = compression == 0 ? ReadFixedPalette(in, image.palette, MbmFullPaletteEntries)
                              : ReadCountedPalette(in, image.palette);
    if (result != MbmOk) return result;
  } else if (compression == 0) {
    // Raw greys carry a whole palette block, which they do not use.
    const size_t skipped = MbmFullPaletteEntries * MbmPaletteEntryBytes;
    if (in.Left() < skipped) return MbmBadStream;
    in.at += skipped;
  }
  switch (compression) {
    case 0: return CopyRaw(in, image.pixels, total);
    case 1: return DecodeScheme1(in, image.pixels, total);
    case 2: return DecodeScheme2(in, image.pixels, total);
    case 3: return DecodeScheme3(in, image.pixels, total);
    // Scheme 4, as Load has refused anything higher.
    default: return DecodeScheme4(in, image.pixels, total);
  }
}

MbmResult DecodeRgb(MbmImage& image, const unsigned char* stream, size_t length, int compression) {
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
    // Checked before FillRgb, which writes n pixels without looking at the buffer's end.
    if (n > total - count) return MbmBadStream;
    FillRgb(image.pixels + 3 * static_cast<size_t>(count), in.at + 1, n);
    in.at += 4;
    count += n;
  }
  return MbmOk;
}

MbmResult DecodeArgb(MbmImage& image, const unsigned char* stream, size_t length, int compression) {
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
      // An escaped literal is stored with all four bytes, FF 00 included, since they are the pixel
      // itself. It needs no room check, as the loop condition guarantees one free pixel.
      if (in.at[0] != MbmEscapeToken || in.at[1] == MbmEscapedLiteral) {
        memcpy(to, in.at, 4);
        in.at += 4;
        ++count;
        continue;
      }
      if (in.at[1] == MbmLongEscape) {
        if (in.Left() < 8) return MbmBadStream;
        // FF 01 2C 01 gives 44 + 256 + 256 = 556 pixels.
        n = MbmReadInt16(in.at + 2) + MbmLongEscapeBias;
        memcpy(pixel, in.at + 4, 4);
        in.at += 8;
      } else {
        if (in.Left() < 6) return MbmBadStream;
        // Here the byte is 2 to 255, as 0 and 1 were taken above, so n is never 0 and the loop
        // always advances.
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
