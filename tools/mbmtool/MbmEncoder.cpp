/*
 * Turns an MbmImage into an MB blob: a header of magic, size, kind and compression, then the
 * palette if there is one, then the pixels, raw or as runs. EncodeMbm checks the image against the
 * kind and picks the run coder; the coders append to its buffer, most of them through ForEachRun,
 * which finds the runs, and SplitRun, which cuts them to lengths the tokens can hold.
 * EncodeMbmSmallest tries each compression through EncodeMbm and keeps the shortest blob.
 */
#include "tools/mbmtool/MbmEncoder.h"

#include <string.h>

#include "image/MbmSizes.h"

namespace {

typedef std::vector<unsigned char> Bytes;

void Put16(Bytes& out, int value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>(value >> 8 & 0xFF));
}

void Put32(Bytes& out, int value) {
  // Low byte first: 0x12345678 is stored as 78 56 34 12.
  unsigned int u = static_cast<unsigned int>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(u >> (8 * i) & 0xFF));
}

void PutBytes(Bytes& out, const void* from, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(from);
  out.insert(out.end(), p, p + n);
}

// Splits a run of LENGTH into tokens of MIN to MAX pixels each; LENGTH is at least MIN.
template <typename Emit>
void SplitRun(long long length, long long min, long long max, Emit emit) {
  while (length > max) {
    // A full chunk is taken only if the rest can still form a token. With min 4 and max 259, a
    // length of 260 would leave 1, so it becomes 256 and 4.
    long long chunk = length - max >= min ? max : length - min;
    emit(chunk);
    length -= chunk;
  }
  emit(length);
}

// Visits the maximal runs of equal values: VISIT(start, value, length) returns false to stop.
template <typename Visit>
bool ForEachRun(const unsigned char* pixels, long long total, size_t size, Visit visit) {
  // The pixels are taken as one sequence without row padding, so a run can go on from one row into
  // the next.
  long long i = 0;
  while (i < total) {
    long long j = i + 1;
    while (j < total && memcmp(pixels + j * size, pixels + i * size, size) == 0) ++j;
    if (!visit(i, pixels + i * size, j - i)) return false;
    i = j;
  }
  return true;
}

// Walks the pixels row by row to step over the padding bits at row ends, while a run carries on
// across rows.
MbmEncodeResult EncodeMonoRuns(const MbmImage& image, Bytes& out) {
  const size_t stride = static_cast<size_t>(MbmRowBytes(image.width, 1));
  int previous = -1;
  int length = 0;
  auto flush = [&] {
    // The low bit is the colour and the upper seven are the length less one: five set pixels give
    // 4 << 1 | 1 = 9, and 128 set pixels give 255. The first call has length 0 and emits nothing,
    // so the initial -1 is not written.
    if (length > 0) out.push_back(static_cast<unsigned char>((length - 1) << 1 | previous));
    length = 0;
  };
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* row = image.pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < image.width; ++x) {
      int bit = row[x >> 3] >> (7 - (x & 7)) & 1;
      if (bit != previous || length == 128) {
        flush();
        previous = bit;
      }
      ++length;
    }
  }
  // The loop flushes only when a run ends or is full, so the last one is still pending here.
  flush();
  return EncodeOk;
}

// SCHEME is 1 to 4 and indexes the tables below; their entry 0 is a filler, since raw pixels do
// not come here. On failure OUT already holds part of the stream and must be dropped.
MbmEncodeResult EncodeIndexedRuns(const unsigned char* pixels, long long total, int scheme, Bytes& out,
                                  long long* badPixel) {
  // Per scheme: the shortest and longest run, and the first value that only a run can code.
  const long long minRun[] = {0, 1, 4, 3, 4};
  const long long maxRun[] = {0, 256, 259, 130, 65795};
  const int firstRunOnly[] = {0, 0, MbmRunToken, MbmShortRunToken, MbmLongRunToken};
  auto emitRun = [&](int value, long long n) {
    switch (scheme) {
      case 1:
        out.push_back(static_cast<unsigned char>(n - 1));
        break;
      case 2:
        out.push_back(MbmRunToken);
        out.push_back(static_cast<unsigned char>(n - MbmRunBias));
        break;
      case 3:
        out.push_back(static_cast<unsigned char>(n + MbmShortRunBias));
        break;
      default:
        // Scheme 4 has a short and a long token; lengths below the long token's bias take the
        // short one, whose count fits one byte.
        if (n < MbmLongRunBias) {
          out.push_back(MbmRunToken);
          out.push_back(static_cast<unsigned char>(n - MbmRunBias));
        } else {
          out.push_back(MbmLongRunToken);
          Put16(out, static_cast<int>(n - MbmLongRunBias));
        }
        break;
    }
    out.push_back(static_cast<unsigned char>(value));
  };
  bool ok = ForEachRun(pixels, total, 1, [&](long long start, const unsigned char* at, long long length) {
    const int value = *at;
    const long long min = minRun[scheme], max = maxRun[scheme];
    // Scheme 1 has no literals, and in the others these values would be read as tokens if they
    // stood alone. The whole run must therefore go into tokens, with no remainder below the
    // minimum.
    if (scheme == 1 || value >= firstRunOnly[scheme]) {
      if (length < min) {
        if (badPixel) *badPixel = start;
        return false;
      }
      SplitRun(length, min, max, [&](long long n) { emitRun(value, n); });
      return true;
    }
    // Other values may stand alone, so the chunks can be greedy: in scheme 2 a run of 261 becomes
    // a token for 259 and two literals.
    while (length >= min) {
      long long n = length < max ? length : max;
      emitRun(value, n);
      length -= n;
    }
    for (; length > 0; --length) out.push_back(static_cast<unsigned char>(value));
    return true;
  });
  return ok ? EncodeOk : EncodeUnrepresentable;
}

MbmEncodeResult EncodeColourRuns(const unsigned char* pixels, long long total, size_t size, Bytes& out) {
  ForEachRun(pixels, total, size, [&](long long, const unsigned char* at, long long length) {
    // The minimum is 1, so every length can be coded, and n - 1 brings 1 to 256 into one byte.
    SplitRun(length, 1, 256, [&](long long n) {
      out.push_back(static_cast<unsigned char>(n - 1));
      PutBytes(out, at, size);
    });
    return true;
  });
  return EncodeOk;
}

MbmEncodeResult EncodeEscapes(const unsigned char* pixels, long long total, Bytes& out, long long* badPixel) {
  bool ok = ForEachRun(pixels, total, 4, [&](long long start, const unsigned char* at, long long length) {
    // A pixel that begins with the escape byte can stand alone only if its second byte is the one
    // that marks a literal; otherwise it would be read as a run.
    const bool literal = at[0] != MbmEscapeToken || at[1] == MbmEscapedLiteral;
    if (length == 1) {
      if (!literal) {
        if (badPixel) *badPixel = start;
        return false;
      }
      PutBytes(out, at, 4);
      return true;
    }
    // With a minimum of 2, a length of 65792 is cut into 65790 and 2, not 65791 and a single pixel
    // that might not be codable.
    SplitRun(length, 2, 65791, [&](long long n) {
      out.push_back(MbmEscapeToken);
      if (n >= MbmLongEscapeBias) {
        out.push_back(MbmLongEscape);
        Put16(out, static_cast<int>(n - MbmLongEscapeBias));
        PutBytes(out, at, 4);
      } else {
        out.push_back(static_cast<unsigned char>(n));
        PutBytes(out, at, 4);
      }
    });
    return true;
  });
  return ok ? EncodeOk : EncodeUnrepresentable;
}

}  // namespace

MbmEncodeResult EncodeMbm(const MbmImage& image, int kind, int compression, Bytes& blob, long long* badPixel) {
  if (MbmKindDepth(kind) == 0 || image.bitsPerPixel != MbmKindDepth(kind) || image.width < 0 || image.height < 0 ||
      !image.pixels)
    return EncodeWrongKind;
  if (MbmKindHasPalette(kind) != (image.palette != nullptr)) return EncodeWrongKind;
  if (compression < 0 || compression > MbmLastCompression(kind)) return EncodeBadCompression;

  // Built apart from BLOB and swapped in only on success, so a failed call leaves the caller's
  // blob as it was.
  Bytes out;
  out.push_back('M');
  out.push_back('B');
  Put32(out, image.width);
  Put32(out, image.height);
  out.push_back(static_cast<unsigned char>(kind));
  out.push_back(static_cast<unsigned char>(compression));

  // Widened before multiplying, since the product of two ints can exceed an int.
  const long long total = static_cast<long long>(image.width) * image.height;
  if (MbmPaletteIsCounted(kind, compression)) {
    // Entries after the listed ones load as zero, so the list can stop at the last non-zero one.
    int count = MbmFullPaletteEntries;
    static const MbmColour zero = {0, 0, 0, 0};
    while (count > 1 && image.palette[count - 1] == zero) --count;
    Put16(out, count);
    PutBytes(out, image.palette, MbmPaletteEntryBytes * static_cast<size_t>(count));
  } else if (MbmKindHasPalette(kind)) {
    PutBytes(out, image.palette, MbmKindPaletteEntries(kind) * MbmPaletteEntryBytes);
  }
  // Raw greys carry a whole palette block, which the decoder skips.
  if (kind == 3 && compression == 0) out.insert(out.end(), MbmFullPaletteEntries * MbmPaletteEntryBytes, 0);

  MbmEncodeResult result = EncodeOk;
  if (compression == 0) {
    long long bytes = image.height * MbmRowBytes(image.width, image.bitsPerPixel);
    PutBytes(out, image.pixels, static_cast<size_t>(bytes));
  } else if (kind <= 1) {
    result = EncodeMonoRuns(image, out);
  } else if (kind <= 3) {
    result = EncodeIndexedRuns(image.pixels, total, compression, out, badPixel);
  } else if (kind == 4) {
    result = EncodeColourRuns(image.pixels, total, 3, out);
  } else if (compression == 1) {
    result = EncodeColourRuns(image.pixels, total, 4, out);
  } else {
    result = EncodeEscapes(image.pixels, total, out, badPixel);
  }
  if (result == EncodeOk) blob.swap(out);
  return result;
}

MbmEncodeResult EncodeMbmSmallest(const MbmImage& image, int kind, Bytes& blob, int* compression) {
  if (MbmLastCompression(kind) < 0) return EncodeWrongKind;
  MbmEncodeResult first = EncodeOk;
  bool found = false;
  for (int c = 0; c <= MbmLastCompression(kind); ++c) {
    Bytes candidate;
    MbmEncodeResult result = EncodeMbm(image, kind, c, candidate);
    // Compression 0 copies the pixels whatever their values, so its failure tells of a mismatch
    // between image and kind, and that is the result to report if nothing works.
    if (c == 0) first = result;
    if (result != EncodeOk) continue;
    // Strictly smaller, so on a tie the lower compression stays. BLOB and *COMPRESSION are written
    // only for a success; Encode in the tool relies on this.
    if (!found || candidate.size() < blob.size()) {
      blob.swap(candidate);
      *compression = c;
      found = true;
    }
  }
  return found ? EncodeOk : first == EncodeOk ? EncodeUnrepresentable : first;
}
