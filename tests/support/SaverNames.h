// The saver window's class and titles, as the system and other programs find the window with
// FindWindow. The Windows test programs hold the shipped saver to these, and make their own
// saver windows under them.
#pragma once

inline constexpr char kSaverClass[] = "WindowsScreenSaverClass";
inline constexpr char kSaverTitle[] = "Screen Saver";
inline constexpr char kPreviewTitle[] = "Preview";
