// The X screen: input through xdotool, screenshots through ImageMagick, pixels through stb_image.
#include "tests/e2e/harness/Harness.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <cstdlib>
#include <sstream>

namespace e2e {

// Sends key and mouse input by running xdotool, and checks what the X root window shows against
// text drawn by the probe. Screenshot saves a PNG and decodes it to RGB, RenderText parses the
// brightness rows that the probe prints, and TextMismatch lays one over the other and counts the
// pixels that differ. Failures come back as false, an Image left unfilled or an empty vector, so
// callers have to check.
bool Key(const std::string& keysym) { return Run({"xdotool", "key", keysym}).status == 0; }
bool Click(int button) { return Run({"xdotool", "click", std::to_string(button)}).status == 0; }
bool MoveBy(int dx, int dy) {
  return Run({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)})
             .status == 0;
}
bool MoveTo(int x, int y) {
  return Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}).status == 0;
}

// Sends the input up to three times, waiting up to 4 seconds after each for the process to end.
// The result tells whether every input was sent, not whether the process ended; it is also true
// when the process had already ended.
bool InputUntilEnded(Background& process, const std::function<bool()>& input) {
  bool ok = true;
  for (int attempt = 0; attempt < 3 && process.Running(); ++attempt) {
    // input() stands first so that it still runs after an earlier attempt failed.
    ok = input() && ok;
    WaitUntil([&] { return !process.Running(); }, 4000);
  }
  return ok;
}

bool UnmanagedWindows() {
  return Run({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N",
              "/f"})
             .status == 0;
}

bool Image::Lit(int x, int y) const {
  const uint8_t* p = At(x, y);
  return p[0] >= 128 && p[1] >= 128 && p[2] >= 128;
}
bool Image::Black(int x, int y) const {
  const uint8_t* p = At(x, y);
  return p[0] == 0 && p[1] == 0 && p[2] == 0;
}
bool Image::White(int x, int y) const {
  const uint8_t* p = At(x, y);
  return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

Image Screenshot(const std::string& name) {
  Image image;
  std::string path = OutputDir() + "/" + name + ".png";
  if (Run({"import", "-window", "root", path}).status != 0) return image;
  int width = 0, height = 0, channels = 0;
  // The last argument forces three channels, whatever the PNG holds, which the size of the copy
  // below relies on.
  stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (!pixels) return image;
  image.width = width;
  image.height = height;
  image.rgb.assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
  image.path = path;
  stbi_image_free(pixels);
  return image;
}

std::vector<TextBitmap> RenderText(const std::vector<std::string>& texts) {
  std::vector<std::string> args = {"render"};
  args.insert(args.end(), texts.begin(), texts.end());
  CommandResult result = Probe(args);
  std::vector<TextBitmap> bitmaps;
  if (result.status != 0) return bitmaps;
  std::istringstream lines(result.out);
  std::string line;
  size_t next = 0;
  while (std::getline(lines, line) && next < texts.size()) {
    std::istringstream header(line);
    std::string word;
    TextBitmap bitmap;
    if (!(header >> word >> bitmap.width >> bitmap.height) || word != "text") continue;
    // A text is used up only by a valid header, so other output between blocks does not shift the
    // pairing.
    bitmap.text = texts[next++];
    for (int y = 0; y < bitmap.height && std::getline(lines, line); ++y)
      for (int x = 0; x < bitmap.width; ++x) {
        char digit = static_cast<size_t>(x) < line.size() ? line[static_cast<size_t>(x)] : '0';
        int step = digit >= 'a' ? digit - 'a' + 10 : digit - '0';
        // Spreads 16 steps over 0 to 255: 'a' is 10 and gives 170, 'f' gives 255.
        bitmap.level.push_back(static_cast<uint8_t>(step * 17));
      }
    bitmaps.push_back(bitmap);
  }
  return bitmaps;
}

int TextMismatch(const Image& shot, int x, int y, const TextBitmap& text) {
  int differing = 0;
  for (int ty = 0; ty < text.height; ++ty)
    for (int tx = 0; tx < text.width; ++tx) {
      int sx = x + tx, sy = y + ty;
      // Text that runs off the shot counts as differing.
      if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) {
        ++differing;
        continue;
      }
      const uint8_t* p = shot.At(sx, sy);
      bool grey = p[0] == p[1] && p[1] == p[2];
      // One step of tolerance, since the probe keeps only four bits: 200 is printed as 'c' and
      // read back as 204.
      if (!grey || std::abs(p[1] - text.Level(tx, ty)) > 17) ++differing;
    }
  return differing;
}

}  // namespace e2e
