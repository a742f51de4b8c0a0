// ChangeSaverPassword: the system's password-change dialog through MPR.DLL.
#include "host/PasswordProvider.h"
#include "tests/host/password/FakePasswordSystem.h"

namespace {

// The fake records the path exactly as passed and the tests compare whole strings, so a bare
// "MPR.DLL" would not match.
std::string SystemPath(const char* name) {
  char dir[MAX_PATH];
  GetSystemDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\" + name;
}

using ChangeTest = FakePasswordSystemTest;

// Comparing whole vectors also pins the counts: one load, one lookup and one free.
TEST_F(ChangeTest, CallsTheChangeFunctionForTheSaverAndFreesTheModule) {
  HWND owner = reinterpret_cast<HWND>(0x1234);
  ChangeSaverPassword(owner);
  EXPECT_EQ(PasswordSystem.loaded, std::vector<std::string>{SystemPath("MPR.DLL")});
  EXPECT_EQ(PasswordSystem.lookedUp, std::vector<std::string>{"PwdChangePasswordA"});
  ASSERT_EQ(PasswordSystem.changeCalls.size(), 1u);
  EXPECT_EQ(PasswordSystem.changeCalls[0].provider, "SCRSAVE");
  EXPECT_EQ(PasswordSystem.changeCalls[0].owner, owner);
  EXPECT_EQ(PasswordSystem.changeCalls[0].reserved1, 0u);
  EXPECT_EQ(PasswordSystem.changeCalls[0].reserved2, nullptr);
  EXPECT_EQ(PasswordSystem.freed, std::vector<HMODULE>{kFakeMprModule});
  // The SystemParametersInfoA fake adds an entry for each SPI_SCREENSAVERRUNNING call, so empty
  // means this path made none.
  EXPECT_TRUE(PasswordSystem.saverRunning.empty());
}

TEST_F(ChangeTest, NoOwnerIsPassedOnAsNone) {
  ChangeSaverPassword(nullptr);
  ASSERT_EQ(PasswordSystem.changeCalls.size(), 1u);
  EXPECT_EQ(PasswordSystem.changeCalls[0].owner, nullptr);
}

// With hasFunction false the lookup yields null; the loaded module must still be released.
TEST_F(ChangeTest, ModuleWithoutTheFunctionIsFreedUncalled) {
  PasswordSystem.hasFunction = false;
  ChangeSaverPassword(nullptr);
  EXPECT_TRUE(PasswordSystem.changeCalls.empty());
  EXPECT_EQ(PasswordSystem.freed, std::vector<HMODULE>{kFakeMprModule});
}

// The fake records the path before it refuses, hence one entry in loaded. Without a handle there
// is nothing to look up in or to free.
TEST_F(ChangeTest, ModuleThatCannotBeLoadedDoesNothing) {
  PasswordSystem.moduleLoads = false;
  ChangeSaverPassword(nullptr);
  EXPECT_EQ(PasswordSystem.loaded.size(), 1u);
  EXPECT_TRUE(PasswordSystem.lookedUp.empty());
  EXPECT_TRUE(PasswordSystem.freed.empty());
}

}  // namespace
