/* libXinerama.so.1 for the Wine tests: Wine's X driver takes the monitor layout from the Xinerama
 * library when the X server has no RandR, and this stand-in tells it the layout in
 * WINENV_MONITORS instead of asking the server, so that one large Xvfb screen can be any number
 * of monitors.
 *
 * WINENV_MONITORS is a list of X geometries, WIDTHxHEIGHT+X+Y, in X screen coordinates, separated
 * by blanks; the first is the primary monitor, whose top-left corner Wine makes (0, 0):
 *
 *   WINENV_MONITORS="1024x768+1280+0 1280x1024+0+200"
 *
 * A list that does not parse reports no Xinerama at all, and Wine falls back to one monitor the
 * size of the screen. */
#include <stdlib.h>

typedef int Bool;
typedef struct _XDisplay Display;

/* The layout of <X11/extensions/Xinerama.h>, which Wine was built against. */
typedef struct {
  int screen_number;
  short x_org;
  short y_org;
  short width;
  short height;
} XineramaScreenInfo;

enum { kMaxMonitors = 16 };

static int ReadNumber(const char** text, long* value) {
  char* end;
  *value = strtol(*text, &end, 10);
  if (end == *text) return 0;
  *text = end;
  return 1;
}

/* The monitors of WINENV_MONITORS into `screens`; their number, or 0 when the list is missing or
 * does not parse. */
static int ReadLayout(XineramaScreenInfo* screens) {
  const char* text = getenv("WINENV_MONITORS");
  int count = 0;
  if (!text) return 0;
  for (;;) {
    long width, height, x, y;
    while (*text == ' ') ++text;
    if (!*text) break;
    if (count == kMaxMonitors || !ReadNumber(&text, &width) || *text++ != 'x' ||
        !ReadNumber(&text, &height) || *text++ != '+' || !ReadNumber(&text, &x) ||
        *text++ != '+' || !ReadNumber(&text, &y) || (*text && *text != ' ') || width <= 0 ||
        height <= 0 || x < 0 || y < 0 || x + width > 32767 || y + height > 32767)
      return 0;
    screens[count].screen_number = count;
    screens[count].x_org = (short)x;
    screens[count].y_org = (short)y;
    screens[count].width = (short)width;
    screens[count].height = (short)height;
    ++count;
  }
  return count;
}

Bool XineramaQueryExtension(Display* display, int* eventBase, int* errorBase) {
  XineramaScreenInfo screens[kMaxMonitors];
  (void)display;
  *eventBase = 0;
  *errorBase = 0;
  return ReadLayout(screens) > 0;
}

Bool XineramaIsActive(Display* display) {
  XineramaScreenInfo screens[kMaxMonitors];
  (void)display;
  return ReadLayout(screens) > 0;
}

/* The caller frees the list with XFree, which is free. */
XineramaScreenInfo* XineramaQueryScreens(Display* display, int* number) {
  XineramaScreenInfo screens[kMaxMonitors];
  XineramaScreenInfo* list;
  int count = ReadLayout(screens), i;
  (void)display;
  *number = 0;
  if (!count || !(list = malloc(sizeof *list * (size_t)count))) return NULL;
  for (i = 0; i < count; ++i) list[i] = screens[i];
  *number = count;
  return list;
}
