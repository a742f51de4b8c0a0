// One short pass of the built Dormalux.scr for every Windows version that this Wine can report to
// it, set through Wine's per-application version (HKCU\Software\Wine\AppDefaults\Dormalux.scr,
// value Version): /s shows the count and a key ends it with 0, /c shows the about box and Escape
// ends it with 1, and /a gives 0 on the 9x family and -1 elsewhere. The last test prints the
// results as a table, which is also kept as $WINENV_DIR/versions.md.
// e2e-timeout: 900
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"

namespace {

const char kAppKey[] = "HKCU\\Software\\Wine\\AppDefaults\\Dormalux.scr";
constexpr uint32_t kNoMode = 0xFFFFFFFFu;

struct Version {
  const char* name;    // the value Version
  const char* system;  // what RtlGetVersion gives then; nullptr for a name this Wine refuses
  bool win9x;
};

void PrintTo(const Version& v, std::ostream* os) { *os << v.name; }

// Wine 8.0's names, oldest first, one per version (win2k, win2k3, winvista, win2k8 and win2k8r2
// are other spellings of the same ones). It has no win11 yet: that name falls back to the default.
const Version kVersions[] = {
    {"win95", "4.0.950", true},      {"win98", "4.10.2222", true},   {"winme", "4.90.3000", true},
    {"nt351", "3.51.1057", false},   {"nt40", "4.0.1381", false},    {"win2000", "5.0.2195", false},
    {"winxp", "5.1.2600", false},    {"winxp64", "5.2.3790", false}, {"win2003", "5.2.3790", false},
    {"vista", "6.0.6002", false},    {"win2008", "6.0.6002", false}, {"win7", "6.1.7601", false},
    {"win2008r2", "6.1.7601", false}, {"win8", "6.2.9200", false},   {"win81", "6.3.9600", false},
    {"win10", "10.0.18362", false},  {"win11", nullptr, false},
};

struct Row {
  std::string reported, seen, family, saver, about, password;
};
std::map<std::string, Row>& Rows() {
  static std::map<std::string, Row> rows;
  return rows;
}

std::string Field(const std::string& text, const std::string& key) {
  std::smatch m;
  return std::regex_search(text, m, std::regex("(^|\n)" + key + " ([^\r\n]*)")) ? m[2].str() : "";
}

std::string Code(const std::optional<uint32_t>& code) {
  if (!code) return "none";
  return *code == kNoMode ? "-1" : std::to_string(*code);
}

bool SetVersion(const std::string& name) {
  return e2e::Run({"wine", "reg", "add", kAppKey, "/v", "Version", "/d", name, "/f"}).status == 0;
}

// What Wine tells a program named Dormalux.scr: reportversion.exe, copied under that name.
struct Reported {
  bool refused = false;  // Wine said the name is no version it knows
  std::string platform, version, system;
};
Reported ReportVersion() {
  const std::string named = e2e::OutputDir() + "/named/Dormalux.scr";
  e2e::Run({"mkdir", "-p", e2e::OutputDir() + "/named"});
  e2e::Run({"cp", e2e::WindowsBuild() + "/tests/e2e/versions/reportversion.exe", named});
  e2e::CommandResult r = e2e::Run({"wine", named}, 60000, {{"WINEDEBUG", "err+ver"}});
  Reported reported;
  reported.refused = r.err.find("Invalid Windows version value") != std::string::npos;
  reported.platform = Field(r.out, "platform");
  reported.version = Field(r.out, "version");
  reported.system = Field(r.out, "system");
  return reported;
}

std::optional<uint32_t> EndBy(e2e::Background& saver, const std::function<bool()>& input) {
  EXPECT_TRUE(e2e::InputUntilEnded(saver, input)) << "xdotool failed";
  saver.Wait(10000);
  return saver.ExitCode();
}

class WindowsVersions : public ::testing::TestWithParam<Version> {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(e2e::UnmanagedWindows());
    ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  }
  static void TearDownTestSuite() {
    std::ostringstream table;
    table << "| Version | Wine reports | Dormalux.scr sees | family | /s: count, key | /c: box, Escape | /a |\n"
          << "|---|---|---|---|---|---|---|\n";
    for (const Version& v : kVersions) {
      auto row = Rows().find(v.name);
      if (row == Rows().end()) continue;
      const Row& r = row->second;
      table << "| " << v.name << " | " << r.reported << " | " << r.seen << " | " << r.family << " | "
            << r.saver << " | " << r.about << " | " << r.password << " |\n";
    }
    std::ofstream(e2e::OutputDir() + "/versions.md") << table.str();
    std::cout << "\nDormalux.scr on each Windows version this Wine reports:\n\n" << table.str() << std::endl;
  }
  void TearDown() override {
    e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle);
    e2e::KillWindowOwner("#32770", "Tessarine");
  }
};

TEST_P(WindowsVersions, SaverAboutBoxAndPasswordSwitch) {
  const Version& v = GetParam();
  Row& row = Rows()[v.name];
  ASSERT_TRUE(SetVersion(v.name));

  Reported reported = ReportVersion();
  ASSERT_FALSE(reported.platform.empty()) << "reportversion.exe printed nothing";
  if (v.system) {
    EXPECT_FALSE(reported.refused) << "Wine does not know " << v.name;
    EXPECT_EQ(reported.system, v.system);
    row.reported = reported.system;
  } else {
    EXPECT_TRUE(reported.refused) << "this Wine knows " << v.name << " now: give it its row";
    row.reported = "refused; its default " + reported.system;
  }
  EXPECT_EQ(reported.platform, v.win9x ? "1" : "2") << "the family Wine reports";
  row.seen = reported.version + (reported.platform == "1" ? " (9x)" : " (NT)");

  // /s: the count at the top-left, and a key ends it with 0.
  {
    e2e::Background saver = e2e::Start({"/s"});
    ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found) << "no saver window";
    std::optional<int> count = e2e::WaitForCount(std::string("saver-") + v.name);
    ASSERT_TRUE(count) << "no countdown line at the top-left";
    EXPECT_GE(*count, 100);
    EXPECT_LE(*count, 120);
    std::optional<uint32_t> code = EndBy(saver, [] { return e2e::Key("space"); });
    EXPECT_EQ(code, std::optional<uint32_t>(0));
    row.saver = std::to_string(*count) + ", exit " + Code(code);
  }

  // /c: the about box, and Escape ends it with 1.
  {
    e2e::Background saver = e2e::Start({"/c"});
    ASSERT_TRUE(e2e::FindWindow("#32770", "Tessarine").found) << "no about box";
    std::optional<uint32_t> code = EndBy(saver, [] { return e2e::Key("Escape"); });
    EXPECT_EQ(code, std::optional<uint32_t>(1));
    row.about = "shown, exit " + Code(code);
  }

  // /a: the password change runs on the 9x family only.
  std::optional<uint32_t> password = e2e::RunSaver({"/a"});
  EXPECT_EQ(password, std::optional<uint32_t>(v.win9x ? 0u : kNoMode));
  row.password = Code(password);
  row.family = password == std::optional<uint32_t>(0) ? "9x" : password == kNoMode ? "NT" : "?";
}

INSTANTIATE_TEST_SUITE_P(Wine, WindowsVersions, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<Version>& info) { return std::string(info.param.name); });

}  // namespace
