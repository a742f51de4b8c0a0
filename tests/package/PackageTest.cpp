// The Windows Installer package under Wine's own msiexec, in the prefix that ctest gives the run:
// a 32-bit one (WINEARCH=win32) or a 64-bit one (win64). The package is made as tools/package makes
// it, by packaging/build-msi, from the Windows build's Dormalux.scr. A silent install must put that
// file, byte for byte, into the system folder (System32 on 32-bit Windows, SysWOW64 on 64-bit) and
// the program into the list of installed programs (the registry's 32-bit view); the saver must run
// from there; a silent uninstall must leave nothing behind. A newer version installed over an older
// one must leave one entry and the newer file.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"

namespace {

namespace fs = std::filesystem;

const char kUninstall[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string kVersion = DORMALUX_VERSION;  // the project's
const std::string kOlderVersion = "0.9.0";

bool Win64() {
  const char* arch = std::getenv("WINEARCH");
  return arch && std::string(arch) == "win64";
}
// Where Windows Installer puts a 32-bit package's SystemFolder.
std::string SystemFolder() { return Win64() ? "syswow64" : "system32"; }
std::string WindowsDir() { return std::string(std::getenv("WINEPREFIX")) + "/drive_c/windows"; }
std::string InstalledPath() { return WindowsDir() + "/" + SystemFolder() + "/Dormalux.scr"; }
// Windows Installer and reg.exe as the system runs them: 64-bit programs on 64-bit Windows. Debian's
// "wine" starts them as 32-bit programs; its 64-bit loader is not on the PATH.
std::string SystemWine() { return Win64() ? "/usr/lib/wine/wine64" : "wine"; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string PackagePath(const std::string& version) {
  return e2e::OutputDir() + "/Dormalux-" + version + ".msi";
}

// build-msi, as tools/package runs it, with a fixed commit and time.
bool BuildPackage(const std::string& scr, const std::string& version) {
  e2e::CommandResult r = e2e::Run({DORMALUX_SOURCE_DIR "/packaging/build-msi", scr, version,
                                   "0123456789abcdef0123456789abcdef01234567", "946684800",
                                   PackagePath(version)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.status == 0;
}

int Msiexec(const std::string& action, const std::string& package) {
  return e2e::Run({SystemWine(), "msiexec", action, e2e::WindowsPath(package), "/qn"}, 120000).status;
}

std::string ProductCode(const std::string& package) {
  e2e::CommandResult r = e2e::Run({"msiinfo", "export", package, "Property"});
  std::smatch m;
  return std::regex_search(r.out, m, std::regex("\nProductCode\t(\\{[0-9A-F-]+\\})")) ? m[1].str() : "";
}

// The form in which Windows Installer keeps a code in its own keys: each group of the code's
// first three reversed, then each byte of the rest with its two digits swapped.
std::string Packed(const std::string& code) {
  std::string hex;
  for (char c : code)
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  if (hex.size() != 32) return code;
  std::string packed(hex.rbegin() + 24, hex.rend());
  packed.append(hex.rbegin() + 20, hex.rbegin() + 24);
  packed.append(hex.rbegin() + 16, hex.rbegin() + 20);
  for (size_t i = 16; i < 32; i += 2) packed += {hex[i + 1], hex[i]};
  return packed;
}

struct Entry {
  std::string key;
  std::map<std::string, std::string> values;
};

// The entries of the list of installed programs whose DisplayName is Dormalux, in one view of the
// registry ("32" or "64"). A program that the list shows has no SystemComponent of 1.
std::vector<Entry> Entries(const std::string& view) {
  e2e::CommandResult r = e2e::Run({SystemWine(), "reg", "query", kUninstall, "/s", "/reg:" + view});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::vector<Entry> all;
  std::istringstream lines(r.out);
  std::string line;
  std::smatch m;
  const std::regex value("^    (.+?)    (REG_[A-Z_]+)    ?(.*)$");
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("HKEY_", 0) == 0)
      all.push_back({line, {}});
    else if (!all.empty() && std::regex_match(line, m, value))
      all.back().values[m[1].str()] = m[3].str();
  }
  std::vector<Entry> ours;
  for (Entry& e : all)
    if (e.values["DisplayName"] == "Dormalux") ours.push_back(e);
  return ours;
}

std::string Exported(const std::string& root) {
  const std::string file = e2e::OutputDir() + "/exported.reg";
  EXPECT_EQ(e2e::Run({SystemWine(), "reg", "export", root, e2e::WindowsPath(file), "/y"}).status, 0);
  std::string text;
  for (char c : Slurp(file))
    if (c) text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// What an uninstall must have taken away: the file, its entry, the package that Windows Installer
// keeps, and every mention of the program or of these product codes in the registry.
void ExpectNothingLeft(const std::vector<std::string>& productCodes) {
  EXPECT_FALSE(fs::exists(InstalledPath())) << InstalledPath();
  EXPECT_TRUE(Entries("32").empty()) << "an entry is left in the list of installed programs";
  std::error_code error;
  for (const auto& f : fs::recursive_directory_iterator(WindowsDir() + "/../", error)) {
    std::string name = f.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(name.rfind("dormalux", 0), 0u) << "left behind: " << f.path();
    if (f.path().parent_path().filename() == "Installer")
      EXPECT_NE(f.path().extension(), ".msi") << "left behind: " << f.path();
  }
  std::vector<std::string> words = {"DORMALUX"};
  for (const std::string& code : productCodes) {
    words.push_back(code.substr(1, 36));
    words.push_back(Packed(code));
  }
  for (const char* root : {"HKLM", "HKCU"}) {
    std::string registry = Exported(root);
    ASSERT_NE(registry.find("\\MICROSOFT\\WINDOWS\\CURRENTVERSION"), std::string::npos)
        << "the export of " << root << " is not the registry";
    for (const std::string& word : words)
      EXPECT_EQ(registry.find(word), std::string::npos) << root << " still names " << word;
  }
}

// The installed saver, started from the system folder as Windows starts it: the count at the
// top-left, and a key ends it with 0.
void ExpectSaverRunsFromSystemFolder() {
  std::string path = "C:\\windows\\" + SystemFolder() + "\\Dormalux.scr";
  e2e::Background saver = e2e::Start({"/s"}, {{"DORMALUX_SCR", path}});
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found)
      << "no saver window from " << path << ": " << saver.Out();
  std::optional<int> count = e2e::WaitForCount("installed-saver");
  ASSERT_TRUE(count) << "no countdown line at the top-left";
  EXPECT_GE(*count, 100);
  EXPECT_TRUE(e2e::InputUntilEnded(saver, [] { return e2e::Key("space"); })) << "xdotool failed";
  saver.Wait(10000);
  EXPECT_EQ(saver.ExitCode(), std::optional<uint32_t>(0)) << saver.Out();
}

class Package : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(e2e::UnmanagedWindows());
    ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
    ASSERT_TRUE(BuildPackage(e2e::ScrPath(), kVersion));
    // The older version's file differs from the newer one by a few bytes after the program's last
    // section, which Windows does not load, so that the test can tell which of the two is there.
    const std::string older = e2e::OutputDir() + "/older/Dormalux.scr";
    fs::create_directories(e2e::OutputDir() + "/older");
    std::ofstream(older, std::ios::binary) << Slurp(e2e::ScrPath()) << "Dormalux " << kOlderVersion;
    ASSERT_TRUE(BuildPackage(older, kOlderVersion));
  }
  void TearDown() override {
    e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle);
    for (const std::string& version : {kVersion, kOlderVersion}) Msiexec("/x", PackagePath(version));
  }
};

TEST_F(Package, InstallsIntoTheSystemFolderRunsAndUninstallsSilently) {
  const std::string package = PackagePath(kVersion);
  const std::string code = ProductCode(package);
  ASSERT_FALSE(code.empty()) << "no ProductCode in " << package;

  ASSERT_EQ(Msiexec("/i", package), 0);
  ASSERT_TRUE(fs::exists(InstalledPath())) << "not in " << SystemFolder();
  EXPECT_TRUE(Slurp(InstalledPath()) == Slurp(e2e::ScrPath())) << "not the built Dormalux.scr";
  if (Win64())
    EXPECT_FALSE(fs::exists(WindowsDir() + "/system32/Dormalux.scr")) << "in the 64-bit folder";

  std::vector<Entry> entries = Entries("32");
  ASSERT_EQ(entries.size(), 1u) << "entries named Dormalux in the list of installed programs";
  const Entry& entry = entries[0];
  EXPECT_NE(entry.key.find(code), std::string::npos) << entry.key;
  EXPECT_EQ(entry.values.at("DisplayVersion"), kVersion);
  EXPECT_EQ(entry.values.count("Publisher") ? entry.values.at("Publisher") : "", "Tessarine");
  EXPECT_NE(entry.values.count("SystemComponent") ? entry.values.at("SystemComponent") : "", "0x1")
      << "hidden from the list of installed programs";
  if (Win64()) EXPECT_TRUE(Entries("64").empty()) << "a 32-bit package's entry in the 64-bit view";
  // What the uninstall must take away again is there now, in the form that is looked for.
  std::string registry = Exported("HKLM");
  EXPECT_NE(registry.find(Packed(code.substr(1, 36))), std::string::npos) << "no packed product code";
  EXPECT_NE(registry.find("DORMALUX"), std::string::npos);

  ExpectSaverRunsFromSystemFolder();

  ASSERT_EQ(Msiexec("/x", package), 0);
  ExpectNothingLeft({code});
}

TEST_F(Package, UpgradesAnOlderVersionInPlace) {
  ASSERT_EQ(Msiexec("/i", PackagePath(kOlderVersion)), 0);
  std::vector<Entry> entries = Entries("32");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].values["DisplayVersion"], kOlderVersion);
  EXPECT_TRUE(Slurp(InstalledPath()) == Slurp(e2e::OutputDir() + "/older/Dormalux.scr"))
      << "not the older Dormalux.scr in " << SystemFolder();

  ASSERT_EQ(Msiexec("/i", PackagePath(kVersion)), 0);
  entries = Entries("32");
  ASSERT_EQ(entries.size(), 1u) << "entries named Dormalux after the upgrade";
  EXPECT_EQ(entries[0].values["DisplayVersion"], kVersion);
  EXPECT_NE(entries[0].key.find(ProductCode(PackagePath(kVersion))), std::string::npos);
  EXPECT_TRUE(Slurp(InstalledPath()) == Slurp(e2e::ScrPath()))
      << "not the newer Dormalux.scr in " << SystemFolder();

  ASSERT_EQ(Msiexec("/x", PackagePath(kVersion)), 0);
  ExpectNothingLeft({ProductCode(PackagePath(kOlderVersion)), ProductCode(PackagePath(kVersion))});
}

}  // namespace
