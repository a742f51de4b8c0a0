// A PASSWORD.CPL placed beside the saver and in its current folder, where the module search path
// would find it before the system's own. Loading it leaves a file NAME.ran beside it, and its
// "VerifyScreenSavePwd" would let anyone in; the saver must never load it.
#include <windows.h>

extern "C" BOOL WINAPI VerifyScreenSavePwd(HWND) { return TRUE; }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char path[MAX_PATH + 8];
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  lstrcatA(path, ".ran");
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}
