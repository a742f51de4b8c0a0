// ChangeSaverPassword: the system's password-change dialog through MPR.DLL.
#include "host/PasswordProvider.h"
#include "tests/host/password/FakeSystem.h"

namespace {

std::string SystemPath(const char* name) {
  char dir[MAX_PATH];
  GetSystemDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\" + name;
}

using ChangeTest = FakeSystemTest;

TEST_F(ChangeTest, CallsTheChangeFunctionForTheSaverAndFreesTheModule) {
  HWND owner = reinterpret_cast<HWND>(0x1234);
  ChangeSaverPassword(owner);
  EXPECT_EQ(Fake.loaded, std::vector<std::string>{SystemPath("MPR.DLL")});
  EXPECT_EQ(Fake.lookedUp, std::vector<std::string>{"PwdChangePasswordA"});
  ASSERT_EQ(Fake.changeCalls.size(), 1u);
  EXPECT_EQ(Fake.changeCalls[0].provider, "SCRSAVE");
  EXPECT_EQ(Fake.changeCalls[0].owner, owner);
  EXPECT_EQ(Fake.changeCalls[0].reserved1, 0u);
  EXPECT_EQ(Fake.changeCalls[0].reserved2, nullptr);
  EXPECT_EQ(Fake.freed, std::vector<HMODULE>{kFakeMprModule});
  EXPECT_TRUE(Fake.saverRunning.empty());
}

TEST_F(ChangeTest, NoOwnerIsPassedOnAsNone) {
  ChangeSaverPassword(nullptr);
  ASSERT_EQ(Fake.changeCalls.size(), 1u);
  EXPECT_EQ(Fake.changeCalls[0].owner, nullptr);
}

TEST_F(ChangeTest, ModuleWithoutTheFunctionIsFreedUncalled) {
  Fake.hasFunction = false;
  ChangeSaverPassword(nullptr);
  EXPECT_TRUE(Fake.changeCalls.empty());
  EXPECT_EQ(Fake.freed, std::vector<HMODULE>{kFakeMprModule});
}

TEST_F(ChangeTest, ModuleThatCannotBeLoadedDoesNothing) {
  Fake.moduleLoads = false;
  ChangeSaverPassword(nullptr);
  EXPECT_EQ(Fake.loaded.size(), 1u);
  EXPECT_TRUE(Fake.lookedUp.empty());
  EXPECT_TRUE(Fake.freed.empty());
}

}  // namespace
