// Conversion between an RGBA picture (straight alpha, rows top first) and an MbmImage.
#pragma once
#include <string>
#include <vector>

#include "image/MbmImage.h"

// Fills IMAGE (empty on entry) from the picture in the MB kind that holds it exactly: 0 for up to 2
// colours, 2 for up to 256, 4 when every pixel is opaque, else 5. KIND -1 picks that kind; any other
// kind must hold the picture exactly too: kind 1 takes only opaque black and white (a 1 bit is white,
// the background of a picture drawn over white), kind 3 only opaque greys (the value is the grey).
// Palettes are sorted by transparency, red, green, blue, so opaque black, where the picture has it,
// is entry 0. Returns the kind, or -1 with the cause in WHY.
int PictureToImage(const unsigned char* rgba, int width, int height, int kind, MbmImage& image, std::string& why);

// The packed DIB BLOCK of a WIDTH x HEIGHT image of DEPTH bits, as RGB bytes, rows top first.
std::vector<unsigned char> PackedDibToRgb(const unsigned char* block, int width, int height, int depth);
