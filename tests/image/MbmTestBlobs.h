// Building MB blobs byte by byte for the image tests.
#pragma once
#include <initializer_list>
#include <vector>

typedef std::vector<unsigned char> Bytes;

inline void AppendInt32(Bytes& out, int value) {
  unsigned int u = static_cast<unsigned int>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

// "MB", the dimensions, kind, compression, then the stream's pieces in order.
inline Bytes MakeBlob(int width, int height, int kind, int compression, std::initializer_list<Bytes> stream = {}) {
  Bytes blob = {'M', 'B'};
  AppendInt32(blob, width);
  AppendInt32(blob, height);
  blob.push_back(static_cast<unsigned char>(kind));
  blob.push_back(static_cast<unsigned char>(compression));
  for (const Bytes& piece : stream) blob.insert(blob.end(), piece.begin(), piece.end());
  return blob;
}

inline Bytes Repeat(size_t n, unsigned char value) { return Bytes(n, value); }
