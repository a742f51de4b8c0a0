/*
 * Replaces the password modules and the system calls around them with fakes that log what they
 * receive in one shared record, PasswordSystem, and answer as its settings say. The fixture's
 * SetUp resets that record and then hooks the imports, so a test adjusts the settings afterwards.
 * Separately, ImportCallCounter routes the main module's imports through counting thunks until it
 * is stopped, and two helpers write and delete the registry value that turns password use on or
 * off.
 */
#include "tests/host/password/FakePasswordSystem.h"

#include <string.h>

PasswordSystemRecord PasswordSystem;
const HMODULE kFakePasswordModule = reinterpret_cast<HMODULE>(0x5A5A0000);
const HMODULE kFakeMprModule = reinterpret_cast<HMODULE>(0x6B6B0000);

// The count and window are stored before verifyInstead runs, so a test's own callback can already
// see them. Without a callback the fixed verifyAnswer is returned.
BOOL WINAPI FakeVerifyScreenSavePwd(HWND window) {
  ++PasswordSystem.verifyCalls;
  PasswordSystem.verifiedWindow = window;
  return PasswordSystem.verifyInstead ? PasswordSystem.verifyInstead(window) : PasswordSystem.verifyAnswer;
}

static DWORD WINAPI FakePwdChangePasswordA(LPCSTR provider, HWND owner, DWORD reserved1, LPVOID reserved2) {
  PasswordSystem.changeCalls.push_back({provider ? provider : "(null)", owner, reserved1, reserved2});
  return 0;
}

// Returns a pointer into path just past the last separator: "C:\\X\\MPR.DLL" gives "MPR.DLL", and
// a path without separators comes back whole.
static const char* FileName(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  return name;
}

static HMODULE WINAPI FakeLoadLibraryA(LPCSTR path) {
  PasswordSystem.loaded.push_back(path);
  // The attempt is already logged, so a test can tell a failed load from one never tried.
  if (!PasswordSystem.moduleLoads) return nullptr;
  if (_stricmp(FileName(path), "PASSWORD.CPL") == 0) return kFakePasswordModule;
  if (_stricmp(FileName(path), "MPR.DLL") == 0) return kFakeMprModule;
  return nullptr;
}

static decltype(&GetProcAddress) originalGetProcAddress;

static FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
  // Lookups in real modules are forwarded and stay out of lookedUp; the fake handles must never
  // reach the real function.
  if (module != kFakePasswordModule && module != kFakeMprModule) return originalGetProcAddress(module, name);
  PasswordSystem.lookedUp.push_back(name);
  if (!PasswordSystem.hasFunction) return nullptr;
  if (module == kFakePasswordModule && strcmp(name, "VerifyScreenSavePwd") == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakeVerifyScreenSavePwd));
  if (module == kFakeMprModule && strcmp(name, "PwdChangePasswordA") == 0)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FakePwdChangePasswordA));
  return nullptr;
}

static BOOL WINAPI FakeFreeLibrary(HMODULE module) {
  if (module != kFakePasswordModule && module != kFakeMprModule)
    ADD_FAILURE() << "FreeLibrary on a module that was not loaded here";
  PasswordSystem.freed.push_back(module);
  return TRUE;
}

static BOOL WINAPI FakeSystemParametersInfoA(UINT action, UINT param, PVOID out, UINT winIni) {
  if (action != SPI_SCREENSAVERRUNNING) {
    ADD_FAILURE() << "unexpected system parameter " << action;
    return FALSE;
  }
  PasswordSystem.saverRunning.push_back(param);
  // Only ever cleared here, so one bad call among several still shows at the end of the test.
  if (!out || winIni != 0) PasswordSystem.saverRunningArgsOk = false;
  if (out) *static_cast<BOOL*>(out) = 0;
  return TRUE;
}

void SaverStateTest::SetUp() {
  // The whole record is copied so that TearDown can undo whatever a test changes in this
  // process-wide state.
  saved_ = SaverState;
  SaverState.isWin9x = 1;
  PasswordSystem = PasswordSystemRecord();
}

void SaverStateTest::TearDown() {
  hooks_.Clear();
  SaverState = saved_;
}

void SaverStateTest::Hook(const char* module, const char* function, void* replacement) {
  ASSERT_TRUE(hooks_.Add(module, function, replacement).Installed()) << "not imported: " << function;
}

void FakePasswordSystemTest::SetUp() {
  SaverStateTest::SetUp();
  Hook("KERNEL32.dll", "LoadLibraryA", reinterpret_cast<void*>(&FakeLoadLibraryA));
  // Must be read before the next hook goes in. Afterwards the import would yield the fake itself,
  // and forwarding would recurse without end.
  originalGetProcAddress = &GetProcAddress;
  Hook("KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&FakeGetProcAddress));
  Hook("KERNEL32.dll", "FreeLibrary", reinterpret_cast<void*>(&FakeFreeLibrary));
  Hook("USER32.dll", "SystemParametersInfoA", reinterpret_cast<void*>(&FakeSystemParametersInfoA));
}

// Each thunk: lock inc dword [count]; jmp dword [original].
static const size_t kThunkSize = 16;

// Works in three passes: collect every import slot with its name, write one thunk per slot, then
// point the slots at the thunks. The 4-byte addresses in the thunks tie this to 32-bit x86.
ImportCallCounter::ImportCallCounter() {
  BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
    // The loader overwrites FirstThunk with function addresses, so names come from
    // OriginalFirstThunk where there is one. Both arrays run in parallel.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // Gives names such as "KERNEL32.dll!GetTickCount", or "NAME.dll!17" for an import by ordinal
      // 17.
      std::string name = reinterpret_cast<const char*>(base + desc->Name);
      name += '!';
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        name += std::to_string(IMAGE_ORDINAL(names->u1.Ordinal));
      else
        name += reinterpret_cast<const char*>(
            reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      slots_.push_back({slot, *slot, name});
    }
  }
  size_t n = slots_.size();
  counts_ = new LONG[n]();
  thunks_ = static_cast<BYTE*>(VirtualAlloc(nullptr, n * kThunkSize, MEM_COMMIT | MEM_RESERVE,
                                            PAGE_EXECUTE_READWRITE));
  for (size_t i = 0; i < n; ++i) {
    BYTE* t = thunks_ + i * kThunkSize;
    LONG* count = &counts_[i];
    // The thunk jumps through this address inside the vector's storage, so slots_ must not grow or
    // move from here on.
    void** original = &slots_[i].original;
    // The code takes 3 + 4 + 2 + 4 = 13 bytes of the 16; thunk 2 starts at offset 32.
    t[0] = 0xF0; t[1] = 0xFF; t[2] = 0x05;  // lock inc dword [count]
    memcpy(t + 3, &count, 4);
    t[7] = 0xFF; t[8] = 0x25;               // jmp dword [original]
    memcpy(t + 9, &original, 4);
  }
  // Stays zero until Stop fills it, so Called reports nothing while counting is still running.
  snapshot_.assign(n, 0);
  // Called straight, not through the table that is being rewritten.
  protect_ = reinterpret_cast<decltype(&VirtualProtect)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("KERNEL32.dll"), "VirtualProtect")));
  for (size_t i = 0; i < n; ++i) {
    DWORD old;
    // The import table may be read-only, so the page is opened for the write and its old
    // protection put back.
    protect_(slots_[i].slot, sizeof(void*), PAGE_READWRITE, &old);
    *slots_[i].slot = thunks_ + i * kThunkSize;
    protect_(slots_[i].slot, sizeof(void*), old, &old);
  }
}

// Counts are copied before the slots are restored, so later calls don't show up. A second call
// returns at once, which lets the destructor call it after a test already has.
void ImportCallCounter::Stop() {
  if (stopped_) return;
  stopped_ = true;
  for (size_t i = 0; i < slots_.size(); ++i) snapshot_[i] = counts_[i];
  for (Slot& s : slots_) {
    DWORD old;
    protect_(s.slot, sizeof(void*), PAGE_READWRITE, &old);
    *s.slot = s.original;
    protect_(s.slot, sizeof(void*), old, &old);
  }
}

ImportCallCounter::~ImportCallCounter() {
  Stop();
  // The slots must hold their original addresses by now, or this very call would jump through a
  // thunk being released.
  VirtualFree(thunks_, 0, MEM_RELEASE);
  delete[] counts_;
}

// Lists names in import table order, once per slot however often it was called.
std::vector<std::string> ImportCallCounter::Called() const {
  std::vector<std::string> called;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (snapshot_[i]) called.push_back(slots_[i].name);
  return called;
}

// Type, data and size go in unconverted, so a test can store the value in whatever form it needs.
void SetUsePasswordValue(DWORD type, const void* data, DWORD size) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "ScreenSaveUsePassword", 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void DeleteUsePasswordValue() {
  HKEY key;
  // A missing key means the value is absent already; a missing value is equally fine, as the
  // delete's result is ignored.
  if (RegOpenKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, "ScreenSaveUsePassword");
  RegCloseKey(key);
}
