// The four MB stream decoders behind MbmImage::Load. Each is entered with width, height and
// bitsPerPixel set, a compression that the kind accepts, and both buffers null; it stores each buffer
// in the image as soon as it has it, so that Load's Release cleans up after any failure. STREAM is
// the blob behind the header, LENGTH bytes.
#pragma once
#include "image/MbmImage.h"

MbmResult DecodeMono(MbmImage& image, const unsigned char* stream, size_t length, int kind, int compression);
MbmResult DecodeIndexed(MbmImage& image, const unsigned char* stream, size_t length, int kind, int compression);
MbmResult DecodeRgb(MbmImage& image, const unsigned char* stream, size_t length, int compression);
MbmResult DecodeArgb(MbmImage& image, const unsigned char* stream, size_t length, int compression);
