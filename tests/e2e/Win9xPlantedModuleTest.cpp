// A PASSWORD.CPL and an MPR.DLL placed beside Dormalux.scr and in its current folder are never
// loaded: the saver takes both modules from the system directory alone.
#include <unistd.h>

#include <cstdio>

#include "tests/e2e/harness/Win9x.h"

namespace {

class Win9xPlantedModuleTest : public ::testing::Test {
protected:
  static std::string AppDir() { return e2e::OutputDir() + "/app"; }
  static std::string WorkDir() { return e2e::OutputDir() + "/work"; }

  static void SetUpTestSuite() {
    ASSERT_TRUE(win9x::ReportWin98(true));
    ASSERT_TRUE(win9x::UsePassword(1));
    for (const std::string& dir : {AppDir(), WorkDir()}) {
      ASSERT_EQ(e2e::Run({"mkdir", "-p", dir}).status, 0);
      ASSERT_TRUE(win9x::Install("planted.cpl", dir + "/PASSWORD.CPL"));
      ASSERT_TRUE(win9x::Install("planted-mpr.dll", dir + "/MPR.DLL"));
    }
    // The system's own MPR.DLL is the recording one. (Were it Wine's builtin, Wine would take a
    // native override of it from the search path even for a full path into the system folder.)
    ASSERT_TRUE(win9x::Install("mpr.dll", win9x::System32() + "/mpr.dll"));
    ASSERT_EQ(e2e::Run({"cp", e2e::ScrPath(), AppDir() + "/Dormalux.scr"}).status, 0);
    // The saver inherits its current folder from the test, through launcher.exe.
    ASSERT_EQ(chdir(WorkDir().c_str()), 0);
  }
  void SetUp() override { win9x::ClearLog(); }
  void TearDown() override {
    e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle);
    for (const std::string& dir : {AppDir(), WorkDir()})
      EXPECT_FALSE(win9x::FileExists(dir + "/PASSWORD.CPL.ran")) << "the planted provider ran from " << dir;
  }
  static e2e::Environment Environment() {
    e2e::Environment env = win9x::LogEnvironment();
    env["DORMALUX_SCR"] = e2e::WindowsPath(AppDir() + "/Dormalux.scr");
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;mpr=n";
    return env;
  }
};

TEST_F(Win9xPlantedModuleTest, WithoutASystemProviderNoPasswordIsInForce) {
  ASSERT_FALSE(win9x::FileExists(win9x::System32() + "/password.cpl"));
  e2e::Background saver = e2e::Start({"/s"}, Environment());
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found);
  EXPECT_EQ(win9x::SaverRunning(), 0);
  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(saver.Wait(10000)) << "a planted provider would have answered or asked instead";
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
}

TEST_F(Win9xPlantedModuleTest, NorIsOneInTheCurrentFolderAloneLoaded) {
  ASSERT_FALSE(win9x::FileExists(win9x::System32() + "/password.cpl"));
  // The search path tries the program's folder before the current one: take that copy away.
  ASSERT_EQ(std::remove((AppDir() + "/PASSWORD.CPL").c_str()), 0);
  e2e::Background saver = e2e::Start({"/s"}, Environment());
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found);
  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(saver.Wait(10000));
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
  EXPECT_TRUE(win9x::Install("planted.cpl", AppDir() + "/PASSWORD.CPL"));
}

TEST_F(Win9xPlantedModuleTest, ThePasswordChangeUsesTheSystemsMprOnly) {
  EXPECT_EQ(e2e::RunSaver({"/a", "0"}, 30000, Environment()), std::optional<uint32_t>(0));
  std::vector<std::string> lines = win9x::LogLines();
  ASSERT_EQ(lines.size(), 1u) << win9x::LogText();
  EXPECT_EQ(lines[0].rfind("change provider=SCRSAVE ", 0), 0u) << "the planted MPR.DLL was called";
}

TEST_F(Win9xPlantedModuleTest, TheSystemsProviderIsTheOneThatAsks) {
  ASSERT_TRUE(win9x::Install("password.cpl", win9x::System32() + "/password.cpl"));
  e2e::Background saver = e2e::Start({"/s"}, Environment());
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found);
  ASSERT_TRUE(e2e::Key("space"));
  ASSERT_TRUE(e2e::FindWindow("#32770", win9x::kDialogTitle, 10000).found);
  ASSERT_TRUE(e2e::Key("Return"));
  ASSERT_TRUE(saver.Wait(10000));
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0));
  EXPECT_EQ(win9x::LinesWith("verify begin").size(), 1u);
}

}  // namespace
