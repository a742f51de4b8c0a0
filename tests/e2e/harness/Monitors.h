// Monitor layouts as the Xinerama stand-in (tests/support/xinerama) reads them from
// WINENV_MONITORS: X geometries WIDTHxHEIGHT+X+Y in X screen coordinates, the primary first.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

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

}  // namespace e2e
