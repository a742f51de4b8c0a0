// The MB encoder: the inverse of MbmImage::Load, for mbmtool and the tests. It is not part of the
// program, which only ever reads MB blobs.
#pragma once
#include <vector>

#include "image/MbmFormat.h"
#include "image/MbmImage.h"

enum MbmEncodeResult : int {
  EncodeOk = 0,
  EncodeWrongKind = 1,         // the kind is not 0 to 5, or the image's depth or palette does not match it
  EncodeBadCompression = 2,    // the kind does not accept the compression
  EncodeUnrepresentable = 3,   // a pixel that the scheme cannot code (see EncodeMbm)
};

// Encodes IMAGE as an MB blob of KIND and COMPRESSION into BLOB. Kinds 0 and 2 need an image with
// a palette (1 and 8 bits), kinds 1 and 3 one without; 4 and 5 need 24 and 32 bits. Some schemes
// code some values only in runs (8-bit scheme 2: 0xFF in runs of 4 or more; scheme 3: 0x80 and up,
// 3 or more; scheme 4: 0xFE and 0xFF, 4 or more; 32-bit escapes: a pixel FF xx with xx not 0, 2 or
// more): a shorter run yields EncodeUnrepresentable, with its first pixel's index in *BAD_PIXEL.
// The runs forms of kinds 0 and 1 do not keep the padding bits of 1-bit rows.
MbmEncodeResult EncodeMbm(const MbmImage& image, int kind, int compression, std::vector<unsigned char>& blob,
                          long long* badPixel = nullptr);

// The smallest blob among the compressions that KIND accepts (MbmLastCompression; the lowest number on a tie); the
// compression chosen goes to *COMPRESSION.
MbmEncodeResult EncodeMbmSmallest(const MbmImage& image, int kind, std::vector<unsigned char>& blob,
                                  int* compression);
