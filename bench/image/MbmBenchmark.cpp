// Decode throughput, in output bytes per second, and the logo's path from stored blob to drawable
// block, beside the obvious lower bounds (memcpy, memset) and beside PNG and QOI.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <string.h>

#include <random>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>
#define QOI_IMPLEMENTATION
#include <qoi.h>

#include "image/MbmImage.h"
#include "tools/mbmtool/MbmEncoder.h"
#include "tools/mbmtool/Picture.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// An 8-bit image with the given palette entries and indices.
void MakeIndexed(MbmImage& image, int width, int height, const Bytes& indices) {
  image.width = width;
  image.height = height;
  image.bitsPerPixel = 8;
  image.pixels = static_cast<unsigned char*>(MbmAllocate(indices.size()));
  memcpy(image.pixels, indices.data(), indices.size());
  image.palette = static_cast<MbmColour*>(MbmAllocate(256 * sizeof(MbmColour)));
  for (int i = 0; i < 256; ++i) image.palette[i] = {static_cast<unsigned char>(i), 0, 0, 0};
}

Bytes Encode(const MbmImage& image, int kind, int compression) {
  Bytes blob;
  if (EncodeMbm(image, kind, compression, blob) != EncodeOk) abort();
  return blob;
}

// 290 x 131: a black mark (two rings and a bar) with edges anti-aliased through the logo's 11
// transparencies, on a fully transparent field. As RGBA, black with alpha.
Bytes LogoRgba() {
  const unsigned char levels[11] = {0x00, 0x48, 0x4A, 0x73, 0x74, 0x9C, 0xBD, 0xBF, 0xDE, 0xDF, 0xFF};
  Bytes rgba(290 * 131 * 4, 0);
  for (int y = 0; y < 131; ++y) {
    for (int x = 0; x < 290; ++x) {
      double coverage = 0;
      auto ring = [&](double cx, double cy, double r, double w) {
        double d = __builtin_sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        double c = 1 - __builtin_fabs(d - r) / w;
        if (c > coverage) coverage = c > 1 ? 1 : c;
      };
      ring(70, 65, 45, 14);
      ring(150, 65, 45, 14);
      if (x > 200 && x < 270) {
        double c = 1 - __builtin_fabs(y - 65.0) / 30;
        if (c > coverage) coverage = c > 1 ? 1 : c * 3 > 1 ? 1 : c * 3;
      }
      int level = 10 - static_cast<int>(coverage * 10 + 0.5);
      if (coverage >= 0.95) level = 0;
      rgba[4 * (y * 290 + x) + 3] = static_cast<unsigned char>(255 - levels[level]);
    }
  }
  return rgba;
}

struct Logo {
  Bytes rgba, mbm, png, qoi;
  // The product logo when the resource set has its picture, else a drawn stand-in of the same kind.
  Logo() {
    int w = 0, h = 0, n = 0;
    unsigned char* picture = stbi_load(DORMALUX_LOGO_PNG, &w, &h, &n, 4);
    if (picture && w == 290 && h == 131) {
      rgba.assign(picture, picture + 290 * 131 * 4);
    } else {
      rgba = LogoRgba();
    }
    stbi_image_free(picture);
    MbmImage image;
    std::string why;
    if (PictureToImage(rgba.data(), 290, 131, 2, image, why) != 2) abort();
    mbm = Encode(image, 2, 3);
    stbi_write_png_to_func([](void* c, void* d, int n) {
      auto* out = static_cast<Bytes*>(c);
      out->insert(out->end(), static_cast<unsigned char*>(d), static_cast<unsigned char*>(d) + n);
    }, &png, 290, 131, 4, rgba.data(), 290 * 4);
    qoi_desc desc = {290, 131, 4, QOI_SRGB};
    int size = 0;
    void* encoded = qoi_encode(rgba.data(), &desc, &size);
    qoi.assign(static_cast<unsigned char*>(encoded), static_cast<unsigned char*>(encoded) + size);
    free(encoded);
  }
};

// Large blocks stay in the heap once freed, so that each load reuses the pixel buffer of the one
// before, as memcpy and memset reuse theirs, instead of taking fresh pages from the kernel.
const bool kHeapKeepsLargeBlocks = mallopt(M_MMAP_THRESHOLD, 256 << 20) && mallopt(M_TRIM_THRESHOLD, 512 << 20);

const Logo& TheLogo() {
  static Logo logo;
  return logo;
}

void LoadBlob(benchmark::State& state, const Bytes& blob, size_t outputBytes) {
  for (auto _ : state) {
    MbmImage image;
    if (image.Load(blob.data(), blob.size()) != MbmOk) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image.pixels);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * outputBytes));
  state.counters["blob_bytes"] = static_cast<double>(blob.size());
}

void Memcpy(benchmark::State& state, size_t bytes) {
  Bytes from(bytes, 7), to(bytes);
  benchmark::DoNotOptimize(from.data());
  benchmark::DoNotOptimize(to.data());
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Memset(benchmark::State& state, size_t bytes) {
  Bytes to(bytes);
  benchmark::DoNotOptimize(to.data());
  int value = 0;
  for (auto _ : state) {
    memset(to.data(), ++value, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// (a) The logo's kind and compression.
void BM_Logo_Kind2Scheme3(benchmark::State& state) { LoadBlob(state, TheLogo().mbm, 290 * 131); }
void BM_Logo_Memcpy(benchmark::State& state) { Memcpy(state, 290 * 131); }

// (b) 4096 x 4096, long runs (260 to 65,795 pixels), scheme 4.
const Bytes& LongRuns() {
  static Bytes blob = [] {
    std::mt19937 random(4);
    Bytes indices;
    while (indices.size() < 4096u * 4096u) {
      size_t n = 260 + random() % (65795 - 260);
      indices.insert(indices.end(), n, static_cast<unsigned char>(random()));
    }
    indices.resize(4096u * 4096u);
    MbmImage image;
    MakeIndexed(image, 4096, 4096, indices);
    return Encode(image, 2, 4);
  }();
  return blob;
}
void BM_LongRuns_Kind2Scheme4(benchmark::State& state) { LoadBlob(state, LongRuns(), 4096u * 4096u); }
void BM_LongRuns_Memset(benchmark::State& state) { Memset(state, 4096u * 4096u); }

// (c) 2048 x 2048, nearly all literals (values below 0x80, runs of 3 or more one in a thousand).
const Bytes& LiteralIndices() {
  static Bytes indices = [] {
    std::mt19937 random(3);
    Bytes p;
    while (p.size() < 2048u * 2048u) {
      if (random() % 1000 == 0) {
        p.insert(p.end(), 3 + random() % 20, static_cast<unsigned char>(random() % 0x80));
      } else {
        p.push_back(static_cast<unsigned char>(random() % 0x80));
      }
    }
    p.resize(2048u * 2048u);
    return p;
  }();
  return indices;
}
const Bytes& Literals(int compression) {
  static Bytes blobs[4];
  if (blobs[compression].empty()) {
    MbmImage image;
    MakeIndexed(image, 2048, 2048, LiteralIndices());
    blobs[compression] = Encode(image, 2, compression);
  }
  return blobs[compression];
}
void BM_Literals_Kind2Scheme2(benchmark::State& state) { LoadBlob(state, Literals(2), 2048u * 2048u); }
void BM_Literals_Kind2Scheme3(benchmark::State& state) { LoadBlob(state, Literals(3), 2048u * 2048u); }
void BM_Literals_Memcpy(benchmark::State& state) { Memcpy(state, 2048u * 2048u); }

// (d) 1024 x 1024 at 32 bits, escapes: a photo-like mix, half literals, half short runs.
const Bytes& Argb() {
  static Bytes blob = [] {
    std::mt19937 random(5);
    Bytes p;
    while (p.size() < 4u * 1024u * 1024u) {
      unsigned char pixel[4] = {static_cast<unsigned char>(random() % 4 ? 0 : random()),
                                static_cast<unsigned char>(random()), static_cast<unsigned char>(random()),
                                static_cast<unsigned char>(random())};
      size_t n = random() % 2 ? 1 : 2 + random() % 30;
      if (pixel[0] == 0xFF && pixel[1] != 0 && n == 1) n = 2;
      for (size_t i = 0; i < n; ++i) p.insert(p.end(), pixel, pixel + 4);
    }
    p.resize(4u * 1024u * 1024u);
    if (p[p.size() - 4] == 0xFF) p[p.size() - 4] = 0;
    MbmImage image;
    image.width = 1024;
    image.height = 1024;
    image.bitsPerPixel = 32;
    image.pixels = static_cast<unsigned char*>(MbmAllocate(p.size()));
    memcpy(image.pixels, p.data(), p.size());
    return Encode(image, 5, 2);
  }();
  return blob;
}
void BM_Argb_Kind5Escapes(benchmark::State& state) { LoadBlob(state, Argb(), 4u * 1024u * 1024u); }
void BM_Argb_Memcpy(benchmark::State& state) { Memcpy(state, 4u * 1024u * 1024u); }

// The logo from its stored form to something drawable: MB to a packed DIB, PNG and QOI to RGBA.
void BM_LogoPath_MbmLoadAndPackedDib(benchmark::State& state) {
  const Bytes& blob = TheLogo().mbm;
  for (auto _ : state) {
    MbmImage image;
    image.Load(blob.data(), blob.size());
    unsigned char* dib = image.BuildPackedDib(0x00D8E9EC, false);
    benchmark::DoNotOptimize(dib);
    MbmFree(dib);
  }
  state.counters["stored_bytes"] = static_cast<double>(blob.size());
}
void BM_LogoPath_PngToRgba(benchmark::State& state) {
  const Bytes& png = TheLogo().png;
  for (auto _ : state) {
    int w, h, n;
    unsigned char* rgba = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    benchmark::DoNotOptimize(rgba);
    stbi_image_free(rgba);
  }
  state.counters["stored_bytes"] = static_cast<double>(png.size());
}
void BM_LogoPath_QoiToRgba(benchmark::State& state) {
  const Bytes& qoi = TheLogo().qoi;
  for (auto _ : state) {
    qoi_desc desc;
    void* rgba = qoi_decode(qoi.data(), static_cast<int>(qoi.size()), &desc, 4);
    benchmark::DoNotOptimize(rgba);
    free(rgba);
  }
  state.counters["stored_bytes"] = static_cast<double>(qoi.size());
}

}  // namespace

BENCHMARK(BM_Logo_Kind2Scheme3);
BENCHMARK(BM_Logo_Memcpy);
BENCHMARK(BM_LongRuns_Kind2Scheme4);
BENCHMARK(BM_LongRuns_Memset);
BENCHMARK(BM_Literals_Kind2Scheme2);
BENCHMARK(BM_Literals_Kind2Scheme3);
BENCHMARK(BM_Literals_Memcpy);
BENCHMARK(BM_Argb_Kind5Escapes);
BENCHMARK(BM_Argb_Memcpy);
BENCHMARK(BM_LogoPath_MbmLoadAndPackedDib);
BENCHMARK(BM_LogoPath_PngToRgba);
BENCHMARK(BM_LogoPath_QoiToRgba);

BENCHMARK_MAIN();
