// Reading the countdown off a screenshot: the line at the top-left corner is compared, pixel for
// pixel, with the lines that the system's default font draws for each count (probe render).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/Harness.h"

namespace e2e {

inline std::string CountdownLine(int count) {
  return count == 1 ? "Hibernating in 1 second....  "
                    : "Hibernating in " + std::to_string(count) + " seconds...  ";
}

// The lines of the counts 0 to 120, drawn once and kept.
inline const std::vector<TextBitmap>& CountdownLines() {
  static const std::vector<TextBitmap> lines = [] {
    std::vector<std::string> texts;
    for (int count = 0; count <= 120; ++count) texts.push_back(CountdownLine(count));
    return RenderText(texts);
  }();
  return lines;
}

// The count that the shot shows at (x, y), exactly as drawn, or nothing when no line matches.
inline std::optional<int> ReadCount(const Image& shot, int x = 0, int y = 0) {
  const std::vector<TextBitmap>& lines = CountdownLines();
  for (int count = 0; count < static_cast<int>(lines.size()); ++count)
    if (TextMismatch(shot, x, y, lines[count]) == 0) return count;
  return std::nullopt;
}

// Pixels of the shot outside the box of WIDTH x HEIGHT at (X, Y) that are not black.
inline int NonBlackOutside(const Image& shot, int x, int y, int width, int height) {
  int count = 0;
  for (int sy = 0; sy < shot.height; ++sy)
    for (int sx = 0; sx < shot.width; ++sx)
      if ((sx < x || sx >= x + width || sy < y || sy >= y + height) && !shot.Black(sx, sy)) ++count;
  return count;
}

// The count at the top-left of screenshots named SHOT, taken until one shows a count or 10 s have
// passed: the saver's first paint may come a little after its window.
inline std::optional<int> WaitForCount(const std::string& shot) {
  std::optional<int> count;
  WaitUntil([&] {
    count = ReadCount(Screenshot(shot));
    return count.has_value();
  }, 10000, 300);
  return count;
}

}  // namespace e2e
