// Monitor layouts as the Xinerama stand-in (tests/support/xinerama) reads them from
// WINENV_MONITORS: X geometries WIDTHxHEIGHT+X+Y in X screen coordinates, the primary first.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/harness/Harness.h"

namespace e2e {

struct Rect {
  int left, top, right, bottom;
};

// The monitors of TEXT (null gives none), as far as it parses.
inline std::vector<Rect> ParseMonitors(const char* text) {
  std::vector<Rect> monitors;
  int width, height, x, y, used;
  while (text && std::sscanf(text, " %dx%d+%d+%d%n", &width, &height, &x, &y, &used) == 4) {
    monitors.push_back(Rect{x, y, x + width, y + height});
    text += used;
  }
  return monitors;
}

// The rectangle that holds every monitor, in the same coordinates: the virtual screen.
inline Rect Bounds(const std::vector<Rect>& monitors) {
  Rect bounds = monitors[0];
  for (const Rect& m : monitors) {
    bounds.left = std::min(bounds.left, m.left);
    bounds.top = std::min(bounds.top, m.top);
    bounds.right = std::max(bounds.right, m.right);
    bounds.bottom = std::max(bounds.bottom, m.bottom);
  }
  return bounds;
}

// The monitors in Windows' coordinates, where the primary monitor's corner is (0, 0).
inline std::vector<Rect> InWindows(const std::vector<Rect>& monitors) {
  std::vector<Rect> moved;
  for (const Rect& m : monitors)
    moved.push_back(Rect{m.left - monitors[0].left, m.top - monitors[0].top, m.right - monitors[0].left,
                         m.bottom - monitors[0].top});
  return moved;
}

// Whether the window is there and covers exactly the rectangle.
inline bool Covers(const WindowInfo& window, const Rect& rect) {
  return window.found && window.left == rect.left && window.top == rect.top && window.right == rect.right &&
         window.bottom == rect.bottom;
}

inline std::string Text(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

}  // namespace e2e
