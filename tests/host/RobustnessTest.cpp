// Bad input: random command lines through the tail extraction and the mode dispatch, and a storm
// of random messages with random parameters at a real saver window.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <random>
#include <string>

#include "countdown/Countdown.h"
#include "host/Host.h"
#include "host/SaverState.h"
#include "tests/host/FakeModeSystem.h"
#include "tests/support/SaverFixture.h"

namespace {

// Bytes that mean something somewhere on the command line, and the rest at random.
char RandomByte(std::mt19937& rng) {
  static const char meaningful[] = " -/\"\t:sSpPlLcCaAxX0123456789";
  if (rng() % 3) return meaningful[rng() % (sizeof meaningful - 1)];
  return static_cast<char>(1 + rng() % 255);
}

std::string RandomCommandLine(std::mt19937& rng) {
  std::string line;
  switch (rng() % 4) {
    case 0: line = "\"C:\\Program Files\\Dormalux.scr\""; break;
    case 1: line = "\"C:\\Program Files\\Dormalux.scr"; break;   // never closed
    case 2: line = "C:\\WINDOWS\\DORMALUX.SCR"; break;
    default: break;                                           // no program name at all
  }
  size_t length = rng() % 8 == 0 ? 1000 + rng() % 9000 : rng() % 40;
  while (line.size() < length) {
    if (rng() % 16 == 0) {
      // A number far beyond 32 bits.
      for (unsigned digits = 10 + rng() % 30; digits; --digits) line += static_cast<char>('0' + rng() % 10);
    } else {
      line += RandomByte(rng);
    }
  }
  return line;
}

TEST(Fuzz, EveryTailEndsInOneOfTheExitCodes) {
  FakeModeSystem fakeSystem;
  ASSERT_TRUE(fakeSystem.Installed());
  std::mt19937 rng(20261218);
  std::map<int, int> results;
  const int kTails = 100000;
  for (int i = 0; i < kTails; ++i) {
    std::string line = RandomCommandLine(rng);
    const char* tail = FindCommandTail(line.c_str());
    ASSERT_GE(tail, line.c_str());
    ASSERT_LE(tail, line.c_str() + line.size());
    ASSERT_TRUE(tail == line.c_str() + line.size() || static_cast<unsigned char>(*tail) > 0x20)
        << "the tail starts after the blanks";

    ResetSaverState();
    int platforms[] = {VER_PLATFORM_WIN32_NT, VER_PLATFORM_WIN32_WINDOWS, 0};
    ModeSystem.platform = platforms[rng() % 3];
    ModeSystem.windows = {reinterpret_cast<HWND>(123), reinterpret_cast<HWND>(1)};
    int result = SaverMain(GetModuleHandleA(nullptr), tail);
    ASSERT_TRUE(result == -1 || result == 0 || result == 1) << "tail: " << tail << " gave " << result;
    ++results[result];
  }
  printf("%d random tails: %d gave -1, %d gave 0, %d gave 1 (the dialog's result)\n", kTails,
         results[-1], results[0], results[1]);
  EXPECT_GT(results[-1], 0);
  EXPECT_GT(results[0], 0);
  EXPECT_GT(results[1], 0);
}

// During the storm the system's default handling runs only for messages whose parameters it
// does not take as pointers or commands; for the rest it answers 0, so that a random lParam is
// never dereferenced by Wine and a random system command never starts a modal loop.
ImportHook* defaultHook;
LRESULT WINAPI GuardedDefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NULL: case WM_PAINT: case WM_ERASEBKGND: case WM_SHOWWINDOW: case WM_ACTIVATEAPP:
    case WM_SETCURSOR: case WM_POWER: case WM_POWERBROADCAST: case WM_KEYDOWN: case WM_KEYUP:
    case WM_CHAR: case WM_SYSKEYDOWN: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP:
    case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_TIMER: case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL: case WM_MOUSEHWHEEL:
      break;
    default:
      if (message < WM_USER) return 0;
  }
  return defaultHook->Original<decltype(&DefWindowProcA)>()(window, message, wParam, lParam);
}

const UINT kHandled[] = {WM_CREATE, WM_SETTEXT, WM_PAINT, WM_HELP, WM_CONTEXTMENU, WM_KEYDOWN,
                         WM_SYSKEYDOWN, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN,
                         WM_SYSCOMMAND, WM_TIMER, WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_SETCURSOR, WM_POWER,
                         WM_POWERBROADCAST, WM_APP, WM_ERASEBKGND, WM_XBUTTONDOWN, WM_MOUSEWHEEL,
                         WM_MOUSEHWHEEL, WM_DISPLAYCHANGE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                         WM_STYLECHANGING, kPlacementRequest};

// The messages whose lParam the saver reads as a record. The system always gives them one, also
// when another program asks: the record here has random contents, never a random address.
bool TakesARecord(UINT message) {
  return message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED || message == WM_STYLECHANGING;
}

UINT RandomMessage(std::mt19937& rng) {
  for (;;) {
    UINT message;
    switch (rng() % 10) {
      case 0: case 1: case 2: case 3: message = kHandled[rng() % (sizeof kHandled / sizeof kHandled[0])]; break;
      case 4: case 5: case 6: message = rng() % WM_USER; break;
      default: message = WM_USER + rng() % (0x10000 - WM_USER); break;
    }
    if (message != WM_CLOSE && message != WM_DESTROY && message != WM_NCDESTROY && message != WM_QUIT)
      return message;
  }
}

WPARAM RandomParameter(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return rng() % 8;
    case 1: return 0xF000 + (rng() % 0x200);   // around the system commands
    default: return rng();
  }
}

class Storm : public SaverWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Storm, LeavesTheSaverAliveAndConsistent) {
  bool preview = GetParam();
  // The preview is the size of the Display control panel's monitor picture.
  HWND window = preview ? MakePreviewWindow(MakeParentWindow(152, 112)) : MakeSaverWindow();
  ASSERT_TRUE(window);
  std::mt19937 rng(preview ? 7 : 11);
  int timers = 0, closes = 0, timersSinceCreate = 0;
  const int kMessages = 100000;
  {
    HOOK(guard, "USER32.dll", DefWindowProcA, GuardedDefWindowProcA);
    defaultHook = &guard;
    for (int i = 0; i < kMessages; ++i) {
      UINT message = RandomMessage(rng);
      WPARAM wParam = RandomParameter(rng);
      LPARAM lParam = static_cast<LPARAM>(RandomParameter(rng));
      union {
        WINDOWPOS position;
        STYLESTRUCT style;
      } record;
      if (TakesARecord(message)) {
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&record);
        for (size_t b = 0; b < sizeof record; ++b) bytes[b] = static_cast<unsigned char>(rng());
        lParam = reinterpret_cast<LPARAM>(&record);
      }
      if (message == WM_TIMER) ++timers, ++timersSinceCreate;
      if (message == WM_CREATE) timersSinceCreate = 0;   // a narrow window starts its count again
      SendMessageA(window, message, wParam, lParam);
      if (i % 64 == 0) closes += TakePosted(window, WM_CLOSE);
    }
    closes += TakePosted(window, WM_CLOSE);
  }
  printf("%s storm: %d messages, %d ticks among them, %d closes posted\n", preview ? "preview" : "full-screen",
         kMessages, timers, closes);

  ASSERT_TRUE(IsWindow(window));
  char title[32] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, preview ? kPreviewTitle : kSaverTitle);
  EXPECT_EQ(SaverState.isClosing, 0);
  EXPECT_EQ(SaverState.isVerifying, 0);
  EXPECT_EQ(SaverState.isPreview, preview ? 1 : 0);
  if (preview) {
    EXPECT_EQ(closes, 0) << "nothing ends a preview but its parent";
    EXPECT_EQ(CountdownState.secondsLeft, 0x1FFFFFFF - timersSinceCreate);
    EXPECT_EQ(Power.requests, 0);
  } else {
    EXPECT_GT(closes, 0);
    EXPECT_EQ(CountdownState.secondsLeft, timers >= 120 ? 0 : 120 - timers);
    EXPECT_EQ(Power.requests, timers >= 121 ? 1 : 0);
  }

  // It still ends the ordinary way: a close destroys it and the loop gets quit code 0.
  DrainMessages();
  PostMessageA(window, WM_CLOSE, 0, 0);
  MSG message;
  {
    Watchdog watchdog("end of the loop after a close");
    while (GetMessageA(&message, nullptr, 0, 0)) DispatchMessageA(&message);
  }
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_FALSE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Windows, Storm, ::testing::Values(false, true));

}  // namespace
