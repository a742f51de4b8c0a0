// mbmtool: encodes PNG pictures as MB blobs, decodes MB blobs to PNG, and describes MB blobs.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "image/MbmImage.h"
#include "image/MbmSizes.h"
#include "tools/mbmtool/FileIo.h"
#include "tools/mbmtool/MbmEncoder.h"
#include "tools/mbmtool/Picture.h"

namespace {

const char kUsage[] =
    "usage: mbmtool encode IN.png OUT.mbm [--kind K] [--compression C]\n"
    "       mbmtool decode IN.mbm OUT.png [--background RRGGBB]\n"
    "       mbmtool info IN.mbm\n"
    "encode picks the kind that holds the picture exactly (0: up to 2 colours, 2: up to 256,\n"
    "4: opaque, 5: otherwise) and the compression that gives the smallest blob; decode draws the\n"
    "picture over the background (default FFFFFF).\n";

// Exit code 2 stands for a wrong command line, while Fail returns 1 for trouble with a file.
int Usage(const char* problem) {
  fprintf(stderr, "mbmtool: %s\n%s", problem, kUsage);
  return 2;
}

int Fail(const std::string& file, const std::string& cause) {
  fprintf(stderr, "mbmtool: %s: %s\n", file.c_str(), cause.c_str());
  return 1;
}

const char* ResultName(MbmResult result) {
  switch (result) {
    case MbmNoInput: return "MbmNoInput";
    case MbmOk: return "MbmOk";
    case MbmBadMagic: return "MbmBadMagic";
    case MbmBadSize: return "MbmBadSize";
    case MbmBadKind: return "MbmBadKind";
    case MbmBadCompression: return "MbmBadCompression";
    case MbmOutOfMemory: return "MbmOutOfMemory";
    case MbmBadStream: return "MbmBadStream";
  }
  return "unknown";
}

// Only load failures have a text of their own; MbmNoInput and MbmOk fall through to the general
// one.
const char* ResultCause(MbmResult result) {
  switch (result) {
    case MbmBadMagic: return "not an MB blob (it does not begin with \"MB\")";
    case MbmBadSize: return "negative width or height";
    case MbmBadKind: return "unknown kind";
    case MbmBadCompression: return "compression not accepted for the kind";
    case MbmOutOfMemory: return "the picture is too large";
    case MbmBadStream: return "the stream is cut short, or a palette count or a run is out of range";
  }
  return "cannot be loaded";
}

// Accepts a whole decimal number from LOW to HIGH; an empty text or trailing characters are
// refused. strtol clamps a number that overflows to the ends of long, which the range check then
// refuses. *VALUE is left alone on failure.
bool ParseNumber(const char* text, int low, int high, int* value) {
  char* end;
  long n = strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || n < low || n > high) return false;
  *value = static_cast<int>(n);
  return true;
}

// A COLORREF has red in the low byte, so red and blue change places: FF8000 becomes 0x0080FF. A
// leading # is allowed.
bool ParseColour(const char* text, COLORREF* colour) {
  if (*text == '#') ++text;
  // strtoul alone would also take spaces, a sign or 0x, so the characters are checked first.
  if (strlen(text) != 6 || strspn(text, "0123456789abcdefABCDEF") != 6) return false;
  unsigned long rgb = strtoul(text, nullptr, 16);
  *colour = static_cast<COLORREF>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
  return true;
}

// An empty file is read like any other that does not begin with "MB": the library takes a null
// pointer for no input at all, and an empty vector may give one.
MbmResult LoadBlob(MbmImage& image, const std::vector<unsigned char>& blob) {
  static const unsigned char nothing = 0;
  return image.Load(blob.empty() ? &nothing : blob.data(), blob.size());
}

// stb's PNG writer keeps its sizes in int: it sums the bytes of a row and grows its compressed
// output by doubling. Within these bounds neither can overflow.
const int kPngMaxRowBytes = INT_MAX / 128;
// 512 MiB, counted over the uncompressed rows.
const long long kPngMaxBytes = 1LL << 29;

bool FitsPngWriter(int width, int height) {
  const long long rowBytes = 3LL * width;
  // The extra byte is the filter type that PNG puts before each row. For 4000 x 3000 the sum is
  // 12001 * 3000 = 36003000, well within the limit.
  return rowBytes <= kPngMaxRowBytes && (rowBytes + 1) * height <= kPngMaxBytes;
}

// Callback for stb's writer; CONTEXT is the vector that collects the PNG.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  auto* bytes = static_cast<unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

int Encode(int argc, char** argv) {
  if (argc < 2) return Usage("encode needs IN.png and OUT.mbm");
  const std::string in = argv[0], out = argv[1];
  // -1 means not given: PictureToImage then picks the kind, and EncodeMbmSmallest the compression.
  int kind = -1, compression = -1;
  for (int i = 2; i < argc; ++i) {
    // An option that comes last without a value fails this test and is reported as an unknown
    // argument.
    if (strcmp(argv[i], "--kind") == 0 && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 0, 5, &kind)) return Usage("--kind takes 0 to 5");
    } else if (strcmp(argv[i], "--compression") == 0 && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 0, 255, &compression)) return Usage("--compression takes a number");
    } else {
      return Usage((std::string("unknown argument ") + argv[i]).c_str());
    }
  }
  // Can be checked early only when the kind is given. For a kind picked from the picture,
  // EncodeMbm refuses a compression that does not fit.
  if (kind >= 0 && compression > MbmLastCompression(kind))
    return Usage(("kind " + std::to_string(kind) + " takes compressions 0 to " +
                  std::to_string(MbmLastCompression(kind)))
                     .c_str());

  std::vector<unsigned char> png;
  std::string why;
  if (!ReadFile(in, png, why)) return Fail(in, why);
  // stb_image reads other formats too, so the signature is what limits the input to PNG.
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || memcmp(png.data(), signature, 8) != 0) return Fail(in, "not a PNG file");
  int width, height, channels;
  // The final 4 asks for RGBA whatever the file holds, which is the layout PictureToImage reads.
  unsigned char* rgba = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
  if (!rgba) return Fail(in, std::string("cannot read the PNG: ") + stbi_failure_reason());

  MbmImage image;
  // From here KIND is the one really used, or -1 with the cause in WHY.
  kind = PictureToImage(rgba, width, height, kind, image, why);
  stbi_image_free(rgba);
  if (kind < 0) return Fail(in, why);

  std::vector<unsigned char> blob;
  long long bad = 0;
  MbmEncodeResult result;
  if (compression < 0) {
    result = EncodeMbmSmallest(image, kind, blob, &compression);
  } else {
    result = EncodeMbm(image, kind, compression, blob, &bad);
  }
  // COMPRESSION is still negative here if EncodeMbmSmallest found nothing, and then there is no
  // single pixel to name. Otherwise the index is turned into column and row: pixel 23 of a picture
  // 10 wide is (3, 2).
  if (result == EncodeUnrepresentable) {
    std::string where = compression < 0 ? std::string("")
                                         : " (pixel " + std::to_string(bad % width) + ", " +
                                               std::to_string(bad / width) + ")";
    return Fail(in, "kind " + std::to_string(kind) + " in compression " +
                        (compression < 0 ? std::string("any") : std::to_string(compression)) +
                        " cannot code a value that appears alone" + where);
  }
  if (result != EncodeOk) return Fail(in, "cannot be encoded");
  // Reached only with a complete blob, so a failed encode does not touch an existing output file.
  if (!WriteFileAtomically(out, blob, why)) return Fail(out, why);
  printf("%s: %d x %d, kind %d, compression %d, %zu bytes\n", out.c_str(), width, height, kind, compression,
         blob.size());
  return 0;
}

// Goes from blob to MbmImage, to a packed DIB drawn over the background, to RGB rows, to PNG in
// memory. The output file is written last, so earlier failures leave it alone.
int Decode(int argc, char** argv) {
  if (argc < 2) return Usage("decode needs IN.mbm and OUT.png");
  const std::string in = argv[0], out = argv[1];
  COLORREF background = 0xFFFFFF;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--background") == 0 && i + 1 < argc) {
      if (!ParseColour(argv[++i], &background)) return Usage("--background takes RRGGBB in hexadecimal");
    } else {
      return Usage((std::string("unknown argument ") + argv[i]).c_str());
    }
  }
  std::vector<unsigned char> blob;
  std::string why;
  if (!ReadFile(in, blob, why)) return Fail(in, why);
  MbmImage image;
  MbmResult result = LoadBlob(image, blob);
  if (result != MbmOk) return Fail(in, std::string(ResultCause(result)) + " (" + ResultName(result) + ")");
  // A width or height of zero loads without error, so it needs its own check before the PNG step.
  if (image.width == 0 || image.height == 0) return Fail(in, "the picture has no pixels; PNG cannot hold it");
  // Checked before the DIB and the RGB copy are made, so an oversized picture costs no further
  // memory.
  if (!FitsPngWriter(image.width, image.height))
    return Fail(in, std::to_string(image.width) + " x " + std::to_string(image.height) +
                        " pixels is too large for PNG output (at most " + std::to_string(kPngMaxRowBytes / 3) +
                        " pixels a row and " + std::to_string(kPngMaxBytes >> 20) + " MiB of RGB rows)");
  unsigned char* block = image.BuildPackedDib(background, false);
  if (!block) return Fail(in, "out of memory");
  std::vector<unsigned char> rgb = PackedDibToRgb(block, image.width, image.height, image.bitsPerPixel);
  // The RGB copy is complete, so the block can go before the PNG is built.
  MbmFree(block);
  std::vector<unsigned char> png;
  // The RGB rows have no padding, so the stride is three bytes per pixel. stb hands over the
  // output through AppendBytes.
  if (!stbi_write_png_to_func(AppendBytes, &png, image.width, image.height, 3, rgb.data(), image.width * 3))
    return Fail(out, "cannot make the PNG");
  if (!WriteFileAtomically(out, png, why)) return Fail(out, why);
  return 0;
}

// Prints what the header says before trying a full load, so a damaged blob is still described as
// far as it goes. The exit code follows the load: 0 only if it succeeds.
int Info(int argc, char** argv) {
  if (argc != 1) return Usage("info needs IN.mbm");
  const std::string in = argv[0];
  std::vector<unsigned char> blob;
  std::string why;
  if (!ReadFile(in, blob, why)) return Fail(in, why);
  // May be null for an empty file; the size checks below come before any byte is read.
  const unsigned char* b = blob.data();
  printf("file: %s, %zu bytes\n", in.c_str(), blob.size());
  if (blob.size() >= 2) printf("magic: %02X %02X%s\n", b[0], b[1], MbmHasMagic(b, blob.size()) ? " (MB)" : "");
  MbmHeader header;
  if (MbmReadHeader(b, blob.size(), &header)) {
    const int kind = header.kind, compression = header.compression;
    printf("width: %d\nheight: %d\nkind: %d\ncompression: %d\n", header.width, header.height, kind, compression);
    const int entries = MbmKindPaletteEntries(kind);
    // The compression decides whether the palette is counted, so with one the kind does not
    // accept, nothing can be said about the palette.
    if (compression > MbmLastCompression(kind)) {
      printf("palette: -\n");
    } else if (!MbmKindHasPalette(kind)) {
      printf("palette: none\n");
    } else if (!MbmPaletteIsCounted(kind, compression)) {
      printf("palette: %d entries\n", entries);
    } else if (blob.size() >= MbmHeaderSize + 2) {
      // The count is shown as stored, even if it is out of range; the load below judges it.
      printf("palette: %d entries listed of %d\n", MbmReadInt16(b + MbmHeaderSize), entries);
    } else {
      printf("palette: count missing\n");
    }
  }
  MbmImage image;
  MbmResult result = LoadBlob(image, blob);
  printf("result: %d %s\n", result, ResultName(result));
  if (result != MbmOk) return Fail(in, std::string(ResultCause(result)) + " (" + ResultName(result) + ")");
  return 0;
}

}  // namespace

// Each command gets the arguments after its name, so its own argv[0] is the first file. Help that
// was asked for goes to stdout with exit code 0, whereas Usage writes to stderr and returns 2.
int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command");
  const std::string command = argv[1];
  if (command == "encode") return Encode(argc - 2, argv + 2);
  if (command == "decode") return Decode(argc - 2, argv + 2);
  if (command == "info") return Info(argc - 2, argv + 2);
  if (command == "--help" || command == "-h") {
    fputs(kUsage, stdout);
    return 0;
  }
  return Usage(("unknown command " + command).c_str());
}
