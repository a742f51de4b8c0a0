// A recording stand-in for the parts of the system that the password provider reaches: the module
// loader, the system parameter that says whether a saver runs, and the provider's own function.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/SaverState.h"
#include "tests/support/ImportHook.h"

// What the fake system saw, and how it answers.
struct PasswordSystemRecord {
  bool moduleLoads = true;        // LoadLibraryA gives a module for PASSWORD.CPL and MPR.DLL
  bool hasFunction = true;        // GetProcAddress finds the function asked for
  std::vector<std::string> loaded;      // every path given to LoadLibraryA
  std::vector<std::string> lookedUp;    // every name given to GetProcAddress for a fake module
  std::vector<HMODULE> freed;
  std::vector<UINT> saverRunning;       // the state of each SPI_SCREENSAVERRUNNING, in order
  bool saverRunningArgsOk = true;       // each had a place for the previous state and no flags
  int verifyCalls = 0;
  HWND verifiedWindow = nullptr;
  BOOL verifyAnswer = 0;
  BOOL(WINAPI* verifyInstead)(HWND) = nullptr;  // when set, the provider's function is this
  struct ChangeCall { std::string provider; HWND owner; DWORD reserved1; LPVOID reserved2; };
  std::vector<ChangeCall> changeCalls;
};
extern PasswordSystemRecord PasswordSystem;

extern const HMODULE kFakePasswordModule;
extern const HMODULE kFakeMprModule;
BOOL WINAPI FakeVerifyScreenSavePwd(HWND window);

// Saves SaverState and puts it back after each test, so tests can set any field; starts on the 9x
// family with nothing loaded.
class SaverStateTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  void Hook(const char* module, const char* function, void* replacement);

private:
  SaverStateRecord saved_;
  ImportHooks hooks_;
};

// Adds the fake module loader and system parameter; the registry is the real one of the test's
// own Wine prefix.
class FakePasswordSystemTest : public SaverStateTest {
protected:
  void SetUp() override;
};

// Counts every call this program makes through its import table while it lives: each slot is
// pointed at a small thunk that counts and jumps on to the original.
class ImportCallCounter {
public:
  ImportCallCounter();
  ~ImportCallCounter();
  ImportCallCounter(const ImportCallCounter&) = delete;
  ImportCallCounter& operator=(const ImportCallCounter&) = delete;
  // Puts the table back; calls after this are not counted.
  void Stop();
  // The names of the functions called at least once before Stop.
  std::vector<std::string> Called() const;

private:
  struct Slot { void** slot; void* original; std::string name; };
  std::vector<Slot> slots_;
  std::vector<LONG> snapshot_;
  decltype(&VirtualProtect) protect_ = nullptr;
  bool stopped_ = false;
  BYTE* thunks_ = nullptr;
  LONG* counts_ = nullptr;
};

// The saver's password setting in the test prefix's own registry.
void SetUsePasswordValue(DWORD type, const void* data, DWORD size);
void DeleteUsePasswordValue();
