// LoadPasswordProvider, UnloadPasswordProvider and SetSaverRunning: the registry setting, the
// provider module's lifetime, and what the system is told about a running saver.
#include <string.h>

#include <algorithm>

#include "host/PasswordProvider.h"
#include "tests/host/password/FakePasswordSystem.h"

namespace {

// Drives the provider's loading and unloading against a replaced module loader and system
// parameter, while the setting itself is written to and read from a real registry. A test starts
// with the setting at one, alters the condition it is about, calls the operations and then
// compares what the fake system recorded with what SaverState holds. The replaced registry and
// directory functions share their data through globals, because a bare function pointer carries no
// context. The fixture resets the registry records before each test, and the directory case is set
// before the load that reads it.
int keysClosed;
struct QueryArgs { bool typeAsked; DWORD size; DWORD bufferBefore; bool called; } query;

LONG WINAPI CountingRegCloseKey(HKEY key) {
  ++keysClosed;
  return SystemFunction<decltype(&RegCloseKey)>("ADVAPI32.dll", "RegCloseKey")(key);
}

LONG WINAPI RecordingRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                      LPDWORD size) {
  query.called = true;
  query.typeAsked = type != nullptr;
  query.size = size ? *size : 0;
  // Copied before the call is passed on, because the real function may then write over the buffer.
  // A buffer smaller than 4 bytes is not read, so the copy stays inside what the caller gave.
  if (data && size && *size >= 4) memcpy(&query.bufferBefore, data, 4);
  return SystemFunction<decltype(&RegQueryValueExA)>("ADVAPI32.dll", "RegQueryValueExA")(
      key, name, reserved, type, data, size);
}

// Leaves a pattern in the stack below the caller, where the next call keeps its locals, so that a
// number read without being cleared first shows it.
__attribute__((noinline)) void PoisonStack() {
  volatile BYTE area[4096];
  for (BYTE& b : const_cast<BYTE(&)[4096]>(area)) b = 0xA5;
}

// Fails without writing a handle, so a caller that went on to query or close the key would be
// using one it never got.
LONG WINAPI FailingRegOpenKeyA(HKEY, LPCSTR, PHKEY) { return ERROR_FILE_NOT_FOUND; }

std::string SystemPath(const char* name) {
  char dir[MAX_PATH];
  GetSystemDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\" + name;
}

const DWORD kOne = 1;

class ProviderTest : public FakePasswordSystemTest {
protected:
  void SetUp() override {
    FakePasswordSystemTest::SetUp();
    SetUsePasswordValue(REG_DWORD, &kOne, 4);
    keysClosed = 0;
    query = QueryArgs();
  }
  // Runs after a failed assertion too, so a value stored by one test does not decide the next.
  void TearDown() override {
    FakePasswordSystemTest::TearDown();
    DeleteUsePasswordValue();
  }
};

TEST_F(ProviderTest, OutsideThe9xFamilyNoOperationCallsTheSystem) {
  SaverState.isWin9x = 0;
  // The state is filled first so that an operation ignoring the family would have a module to free
  // and pointers to clear. The two checks at the end show that neither was touched.
  SaverState.passwordModule = kFakePasswordModule;
  SaverState.verifyPassword = &FakeVerifyScreenSavePwd;
  ImportCallCounter counter;
  LoadPasswordProvider();
  UnloadPasswordProvider();
  SetSaverRunning(TRUE);
  SetSaverRunning(FALSE);
  // Stopped before the checks, so that calls made by the test framework are not counted as the
  // provider's.
  counter.Stop();
  EXPECT_EQ(counter.Called(), std::vector<std::string>());
  EXPECT_EQ(SaverState.passwordModule, kFakePasswordModule);
  EXPECT_EQ(SaverState.verifyPassword, &FakeVerifyScreenSavePwd);
}

TEST_F(ProviderTest, OnThe9xFamilyTheCallCounterSeesTheRegistryRead) {
  // The counter of the test above can see a call: the same operation on the 9x family reads
  // the registry.
  ImportCallCounter counter;
  LoadPasswordProvider();
  counter.Stop();
  std::vector<std::string> called = counter.Called();
  EXPECT_NE(std::find(called.begin(), called.end(), "ADVAPI32.dll!RegOpenKeyA"), called.end());
  UnloadPasswordProvider();
}

// One stored form of the setting and whether it turns the password on. The type and data count
// only when the value is present. The bytes are in memory order, lowest first.
struct ValueCase {
  const char* name;
  bool present;
  DWORD type;
  std::vector<BYTE> data;
  bool inForce;
};
// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }


class UsePasswordValueTest : public ProviderTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(UsePasswordValueTest, DecidesWhetherTheProviderIsLoaded) {
  const ValueCase& c = GetParam();
  if (c.present)
    SetUsePasswordValue(c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
  else
    DeleteUsePasswordValue();
  // Hooked only after the value is in place, so the records hold the load's own registry calls and
  // not those of the setup.
  Hook("ADVAPI32.dll", "RegCloseKey", reinterpret_cast<void*>(&CountingRegCloseKey));
  Hook("ADVAPI32.dll", "RegQueryValueExA", reinterpret_cast<void*>(&RecordingRegQueryValueExA));

  PoisonStack();
  LoadPasswordProvider();

  // One close is expected whatever the read gave, including the cases where the value is missing
  // or does not fit.
  EXPECT_EQ(keysClosed, 1);
  ASSERT_TRUE(query.called);
  EXPECT_FALSE(query.typeAsked);
  EXPECT_EQ(query.size, 4u);
  // A short value overwrites only the first bytes. With the single byte 0 stored, a number not
  // cleared first would keep three leftover bytes and could wrongly count as nonzero.
  EXPECT_EQ(query.bufferBefore, 0u) << "the number must be cleared before the read";
  if (c.inForce) {
    EXPECT_EQ(PasswordSystem.loaded, std::vector<std::string>{SystemPath("PASSWORD.CPL")});
    EXPECT_EQ(SaverState.passwordModule, kFakePasswordModule);
    EXPECT_EQ(SaverState.verifyPassword, &FakeVerifyScreenSavePwd);
    EXPECT_EQ(PasswordSystem.saverRunning, std::vector<UINT>{1});
  } else {
    EXPECT_TRUE(PasswordSystem.loaded.empty());
    EXPECT_EQ(SaverState.passwordModule, nullptr);
    EXPECT_EQ(SaverState.verifyPassword, nullptr);
    EXPECT_TRUE(PasswordSystem.saverRunning.empty());
  }
  UnloadPasswordProvider();
}

// Up to four bytes are taken as a little-endian number, and any nonzero number is in force: {0, 1}
// gives 256 and {0, 0, 0, 0x80} gives 0x80000000. Five bytes do not fit in the 4-byte buffer, so
// the read fails and no password applies, even though the first byte is 1.
INSTANTIATE_TEST_SUITE_P(
    Values, UsePasswordValueTest,
    ::testing::Values(
        ValueCase{"Missing", false, REG_NONE, {}, false},
        ValueCase{"DwordZero", true, REG_DWORD, {0, 0, 0, 0}, false},
        ValueCase{"DwordOne", true, REG_DWORD, {1, 0, 0, 0}, true},
        ValueCase{"DwordHighByteOnly", true, REG_DWORD, {0, 0, 0, 0x80}, true},
        ValueCase{"OneByteOne", true, REG_BINARY, {1}, true},
        ValueCase{"OneByteZero", true, REG_BINARY, {0}, false},
        ValueCase{"TwoBytesHighSet", true, REG_BINARY, {0, 1}, true},
        ValueCase{"EmptyBinary", true, REG_BINARY, {}, false},
        ValueCase{"FiveBytesTooLong", true, REG_BINARY, {1, 0, 0, 0, 0}, false},
        // The type is not looked at: the string "0" is the bytes 30 00, a nonzero number.
        ValueCase{"StringZeroCountsByItsBytes", true, REG_SZ, {'0', 0}, true},
        ValueCase{"LongStringTooLong", true, REG_SZ, {'1', '2', '3', '4', 0}, false}),
    [](const ::testing::TestParamInfo<ValueCase>& p) { return std::string(p.param.name); });

TEST_F(ProviderTest, KeyThatCannotBeOpenedLeavesNoPasswordInForce) {
  Hook("ADVAPI32.dll", "RegOpenKeyA", reinterpret_cast<void*>(&FailingRegOpenKeyA));
  Hook("ADVAPI32.dll", "RegCloseKey", reinterpret_cast<void*>(&CountingRegCloseKey));
  LoadPasswordProvider();
  EXPECT_TRUE(PasswordSystem.loaded.empty());
  EXPECT_EQ(keysClosed, 0);
  EXPECT_EQ(SaverState.verifyPassword, nullptr);
}

TEST_F(ProviderTest, LoadThenUnloadTellsTheSystemOncePerState) {
  LoadPasswordProvider();
  EXPECT_EQ(PasswordSystem.lookedUp, std::vector<std::string>{"VerifyScreenSavePwd"});
  EXPECT_TRUE(PasswordSystem.freed.empty());
  EXPECT_EQ(PasswordSystem.saverRunning, std::vector<UINT>{1});

  UnloadPasswordProvider();
  EXPECT_EQ(PasswordSystem.freed, std::vector<HMODULE>{kFakePasswordModule});
  EXPECT_EQ(PasswordSystem.saverRunning, (std::vector<UINT>{1, 0}));
  EXPECT_EQ(SaverState.passwordModule, nullptr);
  EXPECT_EQ(SaverState.verifyPassword, nullptr);

  // The first unload left the module null, so this one must neither free it again nor report a
  // second 0.
  UnloadPasswordProvider();
  EXPECT_EQ(PasswordSystem.freed.size(), 1u);
  EXPECT_EQ(PasswordSystem.saverRunning.size(), 2u);
  EXPECT_TRUE(PasswordSystem.saverRunningArgsOk);
}

TEST_F(ProviderTest, LoadingAgainReleasesTheFirstProviderFirst) {
  LoadPasswordProvider();
  LoadPasswordProvider();
  EXPECT_EQ(PasswordSystem.freed, std::vector<HMODULE>{kFakePasswordModule});
  // The first load reports 1, the second load first releases the old provider and reports 0, then
  // reports 1 for the new one.
  EXPECT_EQ(PasswordSystem.saverRunning, (std::vector<UINT>{1, 0, 1}));
  EXPECT_EQ(SaverState.verifyPassword, &FakeVerifyScreenSavePwd);
  UnloadPasswordProvider();
  EXPECT_EQ(PasswordSystem.saverRunning, (std::vector<UINT>{1, 0, 1, 0}));
}

TEST_F(ProviderTest, ModuleWithoutTheFunctionIsFreedAtOnceAndNothingIsTold) {
  PasswordSystem.hasFunction = false;
  LoadPasswordProvider();
  EXPECT_EQ(PasswordSystem.freed, std::vector<HMODULE>{kFakePasswordModule});
  EXPECT_EQ(SaverState.passwordModule, nullptr);
  EXPECT_EQ(SaverState.verifyPassword, nullptr);
  // The load already freed the module, so the count stays at one. As no 1 was ever reported, no 0
  // may follow.
  UnloadPasswordProvider();
  EXPECT_EQ(PasswordSystem.freed.size(), 1u);
  EXPECT_TRUE(PasswordSystem.saverRunning.empty());
}

TEST_F(ProviderTest, ModuleThatCannotBeLoadedLeavesNoPasswordInForce) {
  PasswordSystem.moduleLoads = false;
  LoadPasswordProvider();
  // The attempt is recorded even though it fails. A single entry shows that no other path is tried
  // afterwards.
  EXPECT_EQ(PasswordSystem.loaded.size(), 1u);
  EXPECT_TRUE(PasswordSystem.lookedUp.empty());
  EXPECT_EQ(SaverState.passwordModule, nullptr);
  EXPECT_EQ(SaverState.verifyPassword, nullptr);
  EXPECT_TRUE(PasswordSystem.saverRunning.empty());
}

TEST_F(ProviderTest, SetSaverRunningPassesTheStateWithoutStoringOrBroadcasting) {
  SetSaverRunning(TRUE);
  SetSaverRunning(FALSE);
  EXPECT_EQ(PasswordSystem.saverRunning, (std::vector<UINT>{1, 0}));
  // Without flags, the system call neither writes the user profile nor sends a settings change
  // message.
  EXPECT_TRUE(PasswordSystem.saverRunningArgsOk);
}

// The system directory as GetSystemDirectoryA reports it, and the path the provider is loaded from.
struct DirectoryCase {
  const char* name;
  const char* directory;
  UINT length;  // what GetSystemDirectoryA returns
  const char* expectedPath;  // null: nothing may be loaded
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

const DirectoryCase* directoryCase;

UINT WINAPI FakeGetSystemDirectoryA(LPSTR buffer, UINT size) {
  // Follows the real function's contract: the length without the terminator when the path fits,
  // otherwise a length not below the buffer size, with the buffer left unwritten. For MAX_PATH +
  // 40 nothing is copied, so a caller that skipped the length check would read stale bytes.
  if (directoryCase->length < size) lstrcpynA(buffer, directoryCase->directory, static_cast<int>(size));
  return directoryCase->length;
}

class SystemDirectoryTest : public ProviderTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(SystemDirectoryTest, ProviderComesOnlyFromTheSystemDirectory) {
  directoryCase = &GetParam();
  Hook("KERNEL32.dll", "GetSystemDirectoryA", reinterpret_cast<void*>(&FakeGetSystemDirectoryA));
  LoadPasswordProvider();
  if (GetParam().expectedPath) {
    EXPECT_EQ(PasswordSystem.loaded, std::vector<std::string>{GetParam().expectedPath});
  } else {
    EXPECT_TRUE(PasswordSystem.loaded.empty());
    EXPECT_EQ(SaverState.verifyPassword, nullptr);
  }
  UnloadPasswordProvider();
}

// A drive root already ends in a backslash, so "C:\" must give one separator and not two, while
// "C:\WINDOWS\SYSTEM" needs one added. A length of 0 means failure, and the load must stop there
// instead of trying a path without a directory.
INSTANTIATE_TEST_SUITE_P(
    Directories, SystemDirectoryTest,
    ::testing::Values(
        DirectoryCase{"Usual", "C:\\WINDOWS\\SYSTEM", 17, "C:\\WINDOWS\\SYSTEM\\PASSWORD.CPL"},
        DirectoryCase{"DriveRoot", "C:\\", 3, "C:\\PASSWORD.CPL"},
        DirectoryCase{"Fails", "", 0, nullptr},
        DirectoryCase{"TooLongForTheBuffer", "", MAX_PATH + 40, nullptr}),
    [](const ::testing::TestParamInfo<DirectoryCase>& p) { return std::string(p.param.name); });

}  // namespace
