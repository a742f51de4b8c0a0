/*
 * Builds the saver's MSI package, installs and removes it with Wine's msiexec, and checks the
 * result from outside. A test makes a package with BuildPackage and hands it to Install and
 * Uninstall, which both go through Msiexec; msiinfo reads the package's own tables, and Wine's reg
 * reads what the installation wrote. The state they share is the Wine prefix named by WINEPREFIX,
 * while WINEARCH decides the system folder and the loader. ExpectSaverRunsFromSystemFolder needs
 * an installed package, and ExpectNothingLeft belongs after its removal.
 */
#include "tests/package/Installer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"

namespace package {

namespace fs = std::filesystem;

// An unset WINEARCH counts as 32-bit.
bool Win64() {
  const char* arch = std::getenv("WINEARCH");
  return arch && std::string(arch) == "win64";
}
// In a 64-bit prefix system32 holds the 64-bit files and syswow64 the 32-bit ones; a 32-bit prefix
// has system32 alone.
std::string SystemFolder() { return Win64() ? "syswow64" : "system32"; }
std::string WindowsDir() { return std::string(std::getenv("WINEPREFIX")) + "/drive_c/windows"; }
std::string InstalledPath() { return WindowsDir() + "/" + SystemFolder() + "/Dormalux.scr"; }
// Debian's "wine" starts them as 32-bit programs; its 64-bit loader is not on the PATH.
std::string SystemWine() { return Win64() ? "/usr/lib/wine/wine64" : "wine"; }

// Binary, so that line ends and zero bytes come through unchanged. A file that cannot be opened
// gives "", as an empty one does.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Spill(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary, closed at the end of this statement, so the bytes are written out
  // before a program is started on the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string HomePage() { return Slurp(e2e::WindowsBuild() + "/about/home-page.txt"); }

// Hands back the result unjudged, so a test can also look at a build that is refused; BuildPackage
// is the form that expects success.
e2e::CommandResult RunBuildMsi(const std::string& scr, const std::string& version, const std::string& out,
                               const e2e::Environment& env, const std::string& commit) {
  return e2e::Run({DORMALUX_SOURCE_DIR "/packaging/build-msi", scr, version, HomePage(), commit, "946684800", out},
                  60000, env);
}
bool BuildPackage(const std::string& scr, const std::string& version, const std::string& out) {
  e2e::CommandResult r = RunBuildMsi(scr, version, out);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.status == 0;
}

// A batch file prints the code, as cmd holds it, after it has waited for msiexec. Each run keeps
// Windows Installer's log in the test's folder, numbered in order. Now and then Wine's cmd cannot
// start msiexec at all (9009, "not recognized", and no log): that is no answer of Windows
// Installer's, and the run is made again.
long Msiexec(const std::string& arguments) {
  // Static, so that the numbers go on across calls and an uninstall does not overwrite the log of
  // the install before it.
  static int runs = 0;
  const long kNotStarted = 9009;
  long code = kNotStarted;
  // Only 9009 leads to another run; any other code, a failure too, is an answer and ends the loop.
  // After three such starts 9009 itself is returned.
  for (int attempt = 0; attempt < 3 && code == kNotStarted; ++attempt) {
    const std::string log = e2e::OutputDir() + "/msiexec-" + std::to_string(++runs) + ".log";
    const std::string batch = e2e::OutputDir() + "/install.cmd";
    // The code is passed as text because a Unix exit status keeps only eight bits: 1603 would
    // arrive as 67. %ERRORLEVEL% stands on a line of its own, since cmd fills it in when it reads
    // the line, after msiexec has ended.
    Spill(batch, "@msiexec.exe " + arguments + " /l*v \"" + e2e::WindowsPath(log) +
                     "\"\r\n@echo msiexec exit code %ERRORLEVEL%\r\n");
    e2e::CommandResult r = e2e::Run({SystemWine(), "cmd", "/c", e2e::WindowsPath(batch)}, 120000);
    std::smatch m;
    if (!std::regex_search(r.out, m, std::regex("msiexec exit code (-?[0-9]+)"))) {
      ADD_FAILURE() << "msiexec " << arguments << " gave no exit code: " << r.out << r.err;
      return -1;
    }
    code = std::stol(m[1].str());
    if (code == kNotStarted) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return code;
}
// /qn shows no dialog, which nobody would be there to answer.
long Install(const std::string& package) { return Msiexec("/i \"" + e2e::WindowsPath(package) + "\" /qn"); }
long Uninstall(const std::string& package) { return Msiexec("/x \"" + e2e::WindowsPath(package) + "\" /qn"); }

// Finds a cell in the tab-separated text that msiinfo exports: the column by its name in the first
// line, the row by its first field. For ProductCode the first line is "Property, Value", so index
// is 1. A missing table, column or row gives "".
std::string TableValue(const std::string& package, const std::string& table, const std::string& key,
                       const std::string& column) {
  e2e::CommandResult r = e2e::Run({"msiinfo", "export", package, table});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream lines(r.out);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream split(line);
    // getline yields no field after a last tab, so a row whose last cells are empty is shorter
    // than the header; hence the check of index against each row's size below.
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  // The column names, their types and the table's keys come first.
  if (rows.size() < 3) return "";
  size_t index = 0;
  while (index < rows[0].size() && rows[0][index] != column) ++index;
  for (size_t i = 3; i < rows.size(); ++i)
    if (!rows[i].empty() && rows[i][0] == key && index < rows[i].size()) return rows[i][index];
  return "";
}
std::string ProductCode(const std::string& package) {
  return TableValue(package, "Property", "ProductCode", "Value");
}
// The package code is not in a table but in the summary information, as its revision number. ""
// when msiinfo shows none.
std::string PackageCode(const std::string& package) {
  std::smatch m;
  const std::string info = e2e::Run({"msiinfo", "suminfo", package}).out;
  return std::regex_search(info, m, std::regex("Revision number \\(UUID\\): (\\{[0-9A-F-]+\\})")) ? m[1].str() : "";
}

// Each group of the code's first three reversed, then each byte of the rest with its two digits
// swapped.
std::string Packed(const std::string& code) {
  // Windows Installer names its own registry keys by this form, so a search for the plain code
  // would miss them. {12345678-9ABC-DEF0-1234-56789ABCDEF0} becomes
  // 87654321CBA90FED21436587A9CBED0F.
  std::string hex;
  for (char c : code)
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  // Text that does not hold exactly 32 hex digits is returned as it came.
  if (hex.size() != 32) return code;
  // Counted from the end, 24 is the digit hex[7], so this copies hex[7] down to hex[0]; the next
  // two lines do the same for 11 to 8 and 15 to 12.
  std::string packed(hex.rbegin() + 24, hex.rend());
  packed.append(hex.rbegin() + 20, hex.rbegin() + 24);
  packed.append(hex.rbegin() + 16, hex.rbegin() + 20);
  for (size_t i = 16; i < 32; i += 2) packed += {hex[i + 1], hex[i]};
  return packed;
}

// Turns the listing of "reg query /s" into keys with their values. An empty view leaves the choice
// to reg; "32" or "64" picks that side of the registry. With present false a key may be missing:
// the failure is not reported and the list comes back empty.
std::vector<Key> Query(const std::string& key, const std::string& view, bool present) {
  std::vector<std::string> argv = {SystemWine(), "reg", "query", key, "/s"};
  if (!view.empty()) argv.push_back("/reg:" + view);
  e2e::CommandResult r = e2e::Run(argv);
  if (present) EXPECT_EQ(r.status, 0) << key << ": " << r.out << r.err;
  std::vector<Key> keys;
  std::istringstream lines(r.out);
  std::smatch m;
  // Name, type and data stand four spaces apart. The name matches as little as it can up to a
  // type, so names with single spaces stay whole, and the last space is optional so that a value
  // without data still matches.
  const std::regex value("^    (.+?)    (REG_[A-Z_]+)    ?(.*)$");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("HKEY_", 0) == 0)
      keys.push_back({line, {}});
    else if (!keys.empty() && std::regex_match(line, m, value))
      keys.back().values[m[1].str()] = m[3].str();
  }
  return keys;
}

// A program that the list shows has no SystemComponent of 1.
std::vector<Key> Entries(const std::string& view) {
  // Returns every entry of that name, not just the first, so a test can notice that an upgrade
  // left two.
  std::vector<Key> all = Query("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", view, true);
  std::vector<Key> ours;
  for (Key& k : all)
    if (k.values["DisplayName"] == "Dormalux") ours.push_back(k);
  return ours;
}

// reg writes UTF-16, so dropping the zero bytes leaves ASCII names as plain text. All is
// upper-cased to make searches ignore case, which means that the words sought must be in upper
// case too.
std::string Exported(const std::string& root) {
  const std::string file = e2e::OutputDir() + "/exported.reg";
  EXPECT_EQ(e2e::Run({SystemWine(), "reg", "export", root, e2e::WindowsPath(file), "/y"}).status, 0);
  std::string text;
  for (char c : Slurp(file))
    if (c) text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The codes are GUIDs in braces with upper-case digits, as the package holds them.
void ExpectNothingLeft(const std::vector<std::string>& codes) {
  EXPECT_FALSE(fs::exists(InstalledPath())) << InstalledPath();
  EXPECT_TRUE(Entries("32").empty()) << "an entry is left in the list of installed programs";
  std::error_code error;
  // Starts one folder above windows, at drive_c, so the whole drive is searched; links to folders
  // outside the prefix are not followed by default.
  for (const auto& f : fs::recursive_directory_iterator(WindowsDir() + "/../", error)) {
    std::string name = f.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(name.rfind("dormalux", 0), 0u) << "left behind: " << f.path();
    // Windows Installer keeps its copy of a package here under a name of its own making, which the
    // search for "dormalux" cannot catch.
    if (f.path().parent_path().filename() == "Installer")
      EXPECT_NE(f.path().extension(), ".msi") << "left behind: " << f.path();
  }
  std::vector<std::string> words = {"DORMALUX"};
  for (const std::string& code : codes) {
    // Drops the braces: 36 characters are left of 38. Both forms are sought, because the list of
    // programs uses the plain one and Windows Installer's own keys the packed one.
    words.push_back(code.substr(1, 36));
    words.push_back(Packed(code));
  }
  for (const char* root : {"HKLM", "HKCU"}) {
    std::string registry = Exported(root);
    // An empty export would hold none of the words and pass for a clean registry, so a key that is
    // always there has to be found first.
    ASSERT_NE(registry.find("\\MICROSOFT\\WINDOWS\\CURRENTVERSION"), std::string::npos)
        << "the export of " << root << " is not the registry";
    for (const std::string& word : words)
      EXPECT_EQ(registry.find(word), std::string::npos) << root << " still names " << word;
  }
}

// Starts the installed copy by its Windows path, then follows it from the window through the
// countdown to its end by a key.
void ExpectSaverRunsFromSystemFolder() {
  std::string path = "C:\\windows\\" + SystemFolder() + "\\Dormalux.scr";
  e2e::Background saver = e2e::Start({"/s"}, {{"DORMALUX_SCR", path}});
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found)
      << "no saver window from " << path << ": " << saver.Out();
  std::optional<int> count = e2e::WaitForCount("installed-saver");
  ASSERT_TRUE(count) << "no countdown line at the top-left";
  // A lower bound, not an exact number, since the count goes on falling while the screen is read.
  EXPECT_GE(*count, 100);
  EXPECT_TRUE(e2e::InputUntilEnded(saver, [] { return e2e::Key("space"); })) << "xdotool failed";
  // The exit code exists only once the process has ended, so the wait comes first; a saver still
  // running fails the comparison below.
  saver.Wait(10000);
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0)) << saver.Out();
}

}  // namespace package
