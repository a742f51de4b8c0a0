#include "countdown/Countdown.h"
#include "host/Host.h"
#include "host/PasswordProvider.h"
#include "host/SaverState.h"

// A second saver, and the system, find a running one by this class and title.
static const char kSaverClass[] = "WindowsScreenSaverClass";
static const char kSaverTitle[] = "Screen Saver";
// The class asks for an icon that the program does not have (its one icon group is IDI_PROGRAM),
// so the saver window gets none. No resource may ever take this number.
static const WORD kAbsentIconId = 100;

int RunSaverWindow(HWND parent) {
  WNDCLASSA windowClass;
  windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = SaverWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = SaverState.instance;
  windowClass.hIcon = LoadIconA(SaverState.instance, MAKEINTRESOURCEA(kAbsentIconId));
  windowClass.hCursor = nullptr;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kSaverClass;

  DWORD exStyle, style;
  const char* title;
  // Should the system not tell the size, the window is empty rather than of an undefined size.
  RECT area = {0, 0, 0, 0};
  if (parent) {
    GetClientRect(parent, &area);
    exStyle = 0;
    style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    title = "Preview";
    SaverState.isPreview = 1;
  } else {
    area = FullScreenRect();
    exStyle = kFullScreenExStyle;
    style = kFullScreenStyle;
    title = kSaverTitle;
    HWND running = FindWindowA(kSaverClass, kSaverTitle);
    if (running && IsWindow(running)) {
      SetForegroundWindow(running);
      return 0;
    }
    LoadPasswordProvider();
  }
  SaverState.autoplayMessage = SaverState.isWin9x ? RegisterWindowMessageA("QueryCancelAutoPlay") : 0;

  if (RegisterClassA(&windowClass)) {
    SaverState.isPlacing = TRUE;
    SaverState.saverWindow = CreateWindowExA(exStyle, kSaverClass, title, style, area.left, area.top,
                                             area.right - area.left, area.bottom - area.top, parent,
                                             nullptr, SaverState.instance, nullptr);
    SaverState.isPlacing = FALSE;
  }
  // Without a window no quit message ever comes; report the failure instead of a result.
  int result = -1;
  if (SaverState.saverWindow) {
    if (!SaverState.isPreview) SetForegroundWindow(SaverState.saverWindow);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    result = static_cast<int>(message.wParam);
  }
  UnloadPasswordProvider();
  return result;
}

static void DetachInputContext(HWND window) {
  SaverState.imeModule = GetModuleHandleA("IMM32.DLL");
  if (SaverState.imeModule)
    SaverState.associateContext =
        reinterpret_cast<AssociateContextFn>(reinterpret_cast<void*>(
            GetProcAddress(SaverState.imeModule, "ImmAssociateContext")));
  if (SaverState.associateContext) SaverState.savedInputContext = SaverState.associateContext(window, nullptr);
}

static void RestoreInputContext(HWND window) {
  if (SaverState.imeModule && SaverState.associateContext && SaverState.savedInputContext)
    SaverState.associateContext(window, SaverState.savedInputContext);
}

// Once: the window's end may be seen more than once (WM_DESTROY, then WM_NCDESTROY).
static void PostQuit() {
  if (SaverState.isQuitPosted) return;
  SaverState.isQuitPosted = TRUE;
  PostQuitMessage(0);
}

static bool HasHost(HWND preview) {
  HWND parent = GetParent(preview);
  return IsWindow(parent) && parent != GetDesktopWindow();
}

static bool IsPlacementCommand(WPARAM command) {
  return command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_MOVE || command == SC_SIZE;
}

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      DetachInputContext(window);
      GetCursorPos(&SaverState.lastCursor);
      if (!SaverState.isPreview) {
        SetCursor(nullptr);
        GetWindowRect(window, &SaverState.screen);
        SaverState.regionProbe = CreateRectRgn(0, 0, 0, 0);
      }
      break;
    case WM_DESTROY:
      RestoreInputContext(window);
      DeleteObject(SaverState.regionProbe);
      SaverState.regionProbe = nullptr;
      // The loop must end whatever the saver procedure does; its own quit message, which
      // follows, then finds the loop already over.
      PostQuit();
      break;
    case WM_NCDESTROY:
      // A preview whose host process is ended is destroyed with no WM_DESTROY before this.
      PostQuit();
      break;
    case WM_SETTEXT:
      return 0;  // the title is how a second saver finds this one: it never changes
    case WM_PAINT:
      if (SaverState.isClosing) return DefWindowProcA(window, message, wParam, lParam);
      if (!SaverState.isPreview) SetCursor(nullptr);
      break;
    case WM_HELP:
    case WM_CONTEXTMENU:
      if (SaverState.isPreview) {
        // The Display control panel shows its own help for the monitor picture.
        HWND parent = GetParent(window);
        if (parent && IsWindow(parent))
          PostMessageA(parent, message, reinterpret_cast<WPARAM>(parent), lParam);
        return 1;
      }
      break;
    case WM_MOUSEMOVE:
      if (SaverState.isClosing) return DefWindowProcA(window, message, wParam, lParam);
      break;
    case WM_SYSCOMMAND:
      // A preview leaves system commands to the host that shows it.
      if (SaverState.isPreview) break;
      // Full screen, the system may neither start a screen saver over this one nor switch
      // windows under it. The system sends these three with the low four bits clear, and only
      // what it sends is refused: a value with any of them set is no command of the system's,
      // and goes to the default handling.
      if (wParam == SC_SCREENSAVE || wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW) return 0;
      // Nor may anyone shrink, move or minimize it out of sight. Windows sets the low four bits
      // of these for their mouse and keyboard forms.
      if (IsPlacementCommand(wParam & 0xFFF0)) return 0;
      break;
    case WM_DISPLAYCHANGE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGING:
    case WM_ENABLE:
    case WM_SETREDRAW:
    case kPlacementRequest:
      if (KeepFullScreen(window, message, wParam, lParam)) return 0;
      break;
    case WM_TIMER:
      if (SaverState.isClosing) return 0;
      // A host that has gone may leave its preview behind, parentless: it ends with the host.
      // A preview inside the desktop window has no host at all.
      if (SaverState.isPreview && !HasHost(window)) {
        PostQuit();
        return 0;
      }
      KeepFullScreen(window, message, wParam, lParam);
      // The saver runs while the machine is idle: whatever else is waiting to run goes first.
      Sleep(0);
      break;
    default:
      if (SaverState.isClosing && IsPress(message)) return DefWindowProcA(window, message, wParam, lParam);
      break;
  }
  return HibernateSaverProc(window, message, wParam, lParam);
}
