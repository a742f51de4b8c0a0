// The switch "A": the system's password-change dialog through MPR.DLL, on the 9x family only.
#include "tests/e2e/harness/Win9x.h"

namespace {

class Win9xChangePasswordTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The recording MPR.DLL takes the place of Wine's own in the system directory.
    ASSERT_TRUE(win9x::Install("mpr.dll", win9x::System32() + "/mpr.dll"));
  }
  void SetUp() override { win9x::ClearLog(); }
  static e2e::Environment Environment() {
    e2e::Environment env = win9x::LogEnvironment();
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;mpr=n";
    return env;
  }
};

TEST_F(Win9xChangePasswordTest, OnThe9xFamilyTheChangeIsOwnedByTheForegroundWindow) {
  ASSERT_TRUE(win9x::ReportWin98(true));
  e2e::ParentWindow foreground(300, 200, true);
  ASSERT_NE(foreground.hwnd(), 0u);
  long long owner = foreground.hwnd();
  ASSERT_TRUE(e2e::DescribeWindow(static_cast<uint32_t>(owner)).foreground);

  // 123 names no window, so the foreground window owns the dialog.
  EXPECT_EQ(e2e::RunSaver({"/a", "123"}, 30000, Environment()), std::optional<uint32_t>(0));
  std::vector<std::string> calls = win9x::LinesWith("change");
  ASSERT_EQ(calls.size(), 1u) << win9x::LogText();
  EXPECT_NE(calls[0].find("provider=SCRSAVE "), std::string::npos) << calls[0];
  EXPECT_EQ(win9x::Field(calls[0], "owner"), owner);
  EXPECT_NE(calls[0].find("reserved=0,0"), std::string::npos) << calls[0];
}

TEST_F(Win9xChangePasswordTest, OutsideThe9xFamilyTheSwitchFailsAndDoesNothing) {
  ASSERT_TRUE(win9x::ReportWin98(false));
  EXPECT_EQ(e2e::RunSaver({"/a", "123"}, 30000, Environment()), std::optional<uint32_t>(0xFFFFFFFF));
  EXPECT_EQ(e2e::RunSaver({"/a"}, 30000, Environment()), std::optional<uint32_t>(0xFFFFFFFF));
  EXPECT_EQ(win9x::LogText(), "");
}

}  // namespace
