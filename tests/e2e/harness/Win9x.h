// What the 9x-family end-to-end tests share (native side, header only): a Wine prefix that
// reports Windows 98 to Dormalux.scr, the test password provider and MPR.DLL of tests/e2e/win9x,
// the log they write, and win9xtool.exe.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness/Harness.h"

namespace win9x {

inline std::string Prefix() { return std::getenv("WINEPREFIX") ? std::getenv("WINEPREFIX") : ""; }
inline std::string System32() { return Prefix() + "/drive_c/windows/system32"; }
inline std::string HelperPath(const std::string& name) { return e2e::WindowsBuild() + "/tests/e2e/win9x/" + name; }

// The log of the test provider and MPR.DLL: a Linux path and the Windows path they are given.
inline std::string LogPath() { return Prefix() + "/drive_c/win9x-test.log"; }
inline e2e::Environment LogEnvironment() { return {{"WIN9X_TEST_LOG", "C:\\win9x-test.log"}}; }
inline std::vector<std::string> LogLines() {
  std::ifstream in(LogPath());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
inline std::string LogText() {
  std::string text;
  for (const std::string& line : LogLines()) text += line + "\n";
  return text;
}
inline void ClearLog() { std::remove(LogPath().c_str()); }
// The number after "key=" in a log line, or -1.
inline long long Field(const std::string& line, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex(key + "=(-?[0-9]+)"))) return -1;
  return std::stoll(m[1].str());
}
// The number after "key " in what a helper printed, or -1.
inline long long Printed(const std::string& out, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("(^|\n)" + key + " ([0-9]+)"))) return -1;
  return std::stoll(m[2].str());
}
inline std::vector<std::string> LinesWith(const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : LogLines())
    if (line.find(text) != std::string::npos) found.push_back(line);
  return found;
}

inline e2e::CommandResult Wine(const std::vector<std::string>& args, int timeoutMs = 60000) {
  std::vector<std::string> argv = {"wine"};
  argv.insert(argv.end(), args.begin(), args.end());
  return e2e::Run(argv, timeoutMs);
}
inline e2e::CommandResult Tool(const std::vector<std::string>& args, int timeoutMs = 60000) {
  std::vector<std::string> argv = {HelperPath("win9xtool.exe")};
  argv.insert(argv.end(), args.begin(), args.end());
  return Wine(argv, timeoutMs);
}
// "running N" from win9xtool: whether the system has been told that a screen saver runs.
inline int SaverRunning() {
  e2e::CommandResult r = Tool({"running"});
  std::smatch m;
  if (!std::regex_search(r.out, m, std::regex("running ([01])"))) return -1;
  return std::stoi(m[1].str());
}

inline bool RegAdd(const std::string& key, const std::string& value, const std::string& type,
                   const std::string& data) {
  return Wine({"reg", "add", key, "/v", value, "/t", type, "/d", data, "/f"}).status == 0;
}
// Wine reports Windows 98 (the 9x family) to Dormalux.scr alone, or its default NT version.
inline bool ReportWin98(bool on) {
  const std::string key = "HKCU\\Software\\Wine\\AppDefaults\\Dormalux.scr";
  if (on) return RegAdd(key, "Version", "REG_SZ", "win98");
  return Wine({"reg", "delete", key, "/f"}).status == 0;
}
inline bool UsePassword(int value) {
  return RegAdd("HKCU\\Control Panel\\Desktop", "ScreenSaveUsePassword", "REG_DWORD", std::to_string(value));
}
inline bool Install(const std::string& helper, const std::string& to) {
  return e2e::Run({"cp", HelperPath(helper), to}).status == 0;
}
inline bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

const char kDialogTitle[] = "Dormalux test password";

// A prefix that reports Windows 98, with the test provider installed and the password setting at
// usePassword; every test starts with an empty log and leaves no saver behind.
template <int usePassword>
class SaverTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(ReportWin98(true));
    ASSERT_TRUE(UsePassword(usePassword));
    ASSERT_TRUE(Install("password.cpl", System32() + "/password.cpl"));
  }
  void SetUp() override { ClearLog(); }
  void TearDown() override { e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle); }
};

}  // namespace win9x
