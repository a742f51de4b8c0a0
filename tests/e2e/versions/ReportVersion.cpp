// reportversion.exe: prints the version that the system reports to this process, one
// "key value" line each: platform (dwPlatformId), version (major.minor.build, as GetVersionExA
// gives it to a program without a compatibility manifest, like Dormalux.scr), system (the same
// from ntdll's RtlGetVersion, which gives the version that Wine was set to) and csd.
#include <windows.h>

#include <stdio.h>

namespace {

typedef LONG(WINAPI* RtlGetVersionFunction)(OSVERSIONINFOW*);

void PrintSystemVersion() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  RtlGetVersionFunction getVersion =
      ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (getVersion && getVersion(&info) == 0)
    printf("system %lu.%lu.%lu\n", info.dwMajorVersion, info.dwMinorVersion,
           static_cast<unsigned long>(LOWORD(info.dwBuildNumber)));
}

}  // namespace

int main() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) {
    printf("failed %lu\n", GetLastError());
    return 1;
  }
  // The 9x family keeps its major and minor version in the build number's high word.
  DWORD build =
      info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? LOWORD(info.dwBuildNumber) : info.dwBuildNumber;
  printf("platform %lu\nversion %lu.%lu.%lu\ncsd %s\n", info.dwPlatformId, info.dwMajorVersion,
         info.dwMinorVersion, build, info.szCSDVersion);
  PrintSystemVersion();
  return 0;
}
