// The Windows Installer package under Wine's own msiexec, in a 32-bit or a 64-bit prefix. The package
// is made as tools/package makes it, by packaging/build-msi, from the Windows build's Dormalux.scr. A
// silent install must put that file, byte for byte, into the system folder (System32 on 32-bit
// Windows, SysWOW64 on 64-bit) and the program into the list of installed programs (the registry's
// 32-bit view), for the machine; the saver must run from there; a silent uninstall must leave nothing
// behind. The package must replace the released one, under the codes that it was released with, and
// refuse what it cannot do well: a downgrade, a per-user install (its launch conditions judged by
// Windows Installer for each value that ALLUSERS may have), a version that Windows Installer cannot
// tell apart. Builds of one version from two commits are two packages, each with its own code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"
#include "tests/package/Installer.h"

namespace {

namespace fs = std::filesystem;
using namespace package;

const std::string kVersion = DORMALUX_VERSION;  // the project's
// The same source as a later version than the project's and the released one: to upgrade to, and
// to downgrade from. (Wine 8.0's msiexec takes a package of 200.0.0 for an older one than 1.0.0.)
const std::string kLaterVersion = std::to_string(std::stoi(kVersion) + 1) + ".0.0";

// The released 1.0.0, built from the source of its commit by the build-msi of that commit. A package
// finds and replaces it by its upgrade code, and Windows Installer knows its installed file by its
// component code: neither may ever change.
const char kReleasedCommit[] = "bfd6d9d";
const std::string kReleasedVersion = "1.0.0";
const std::string kReleasedUpgradeCode = "{6C0F3E52-8B1D-4C47-9E54-2D7A1B0C9F31}";
const std::string kReleasedComponentCode = "{A8E3D4B6-1F27-4C9A-8D35-7B61E2F04C18}";

// Where Windows Installer registers a product installed for the machine and for one user.
const char kMachineProducts[] = "HKLM\\Software\\Classes\\Installer\\Products\\";
const char kUserProducts[] = "HKCU\\Software\\Microsoft\\Installer\\Products\\";
const char kMachineComponents[] =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components\\";

const long kInstallFailure = 1603;

std::string PackagePath(const std::string& version) {
  return e2e::OutputDir() + "/Dormalux-" + version + ".msi";
}
std::string ReleasedPackage() { return e2e::OutputDir() + "/released/Dormalux-" + kReleasedVersion + ".msi"; }
// Each package but the project's own holds the built file with a few bytes after the program's last
// section, which Windows does not load, so that the test can tell which file is installed.
std::string MarkedScr(const std::string& version) { return e2e::OutputDir() + "/" + version + "/Dormalux.scr"; }
void WriteMarkedScr(const std::string& version) {
  Spill(MarkedScr(version), Slurp(e2e::ScrPath()) + "Dormalux " + version);
}

// The released package, from the packaging of its commit, which the repository's history keeps.
bool BuildReleasedPackage() {
  const std::string dir = e2e::OutputDir() + "/released";
  fs::create_directories(dir);
  for (const char* file : {"build-msi", "Dormalux.wxs"}) {
    e2e::CommandResult r =
        e2e::Run({"git", "-C", DORMALUX_SOURCE_DIR, "show", std::string(kReleasedCommit) + ":packaging/" + file});
    EXPECT_EQ(r.status, 0) << "the released package is built from the commit " << kReleasedCommit
                           << ", which this clone must hold (git fetch --unshallow): " << r.err;
    if (r.status != 0) return false;
    Spill(dir + "/" + file, r.out);
  }
  fs::permissions(dir + "/build-msi", fs::perms::owner_exec, fs::perm_options::add);
  e2e::CommandResult commit =
      e2e::Run({"git", "-C", DORMALUX_SOURCE_DIR, "show", "-s", "--format=%H %ct", kReleasedCommit});
  std::string hash = commit.out.substr(0, commit.out.find(' '));
  std::string epoch = commit.out.substr(commit.out.find(' ') + 1);
  epoch.erase(epoch.find_last_not_of("\r\n") + 1);
  WriteMarkedScr(kReleasedVersion);
  e2e::CommandResult r =
      e2e::Run({dir + "/build-msi", MarkedScr(kReleasedVersion), kReleasedVersion, hash, epoch, ReleasedPackage()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.status == 0;
}

// The one entry named Dormalux in the list of installed programs, and the file, of this version.
void ExpectInstalled(const std::string& version, const std::string& package, const std::string& scr) {
  std::vector<Key> entries = Entries("32");
  ASSERT_EQ(entries.size(), 1u) << "entries named Dormalux in the list of installed programs";
  EXPECT_EQ(entries[0].values["DisplayVersion"], version);
  EXPECT_NE(entries[0].name.find(ProductCode(package)), std::string::npos) << entries[0].name;
  EXPECT_TRUE(Slurp(InstalledPath()) == Slurp(scr)) << "not the Dormalux.scr of " << version << " in "
                                                     << SystemFolder();
}

class Package : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(e2e::UnmanagedWindows());
    ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
    ASSERT_FALSE(HomePage().empty());
    ASSERT_TRUE(BuildPackage(e2e::ScrPath(), kVersion, PackagePath(kVersion)));
    WriteMarkedScr(kLaterVersion);
    ASSERT_TRUE(BuildPackage(MarkedScr(kLaterVersion), kLaterVersion, PackagePath(kLaterVersion)));
    ASSERT_TRUE(BuildReleasedPackage());
  }
  void TearDown() override {
    e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle);
    for (const std::string& version : {kVersion, kLaterVersion}) Uninstall(PackagePath(version));
    Uninstall(ReleasedPackage());
  }
  static std::vector<std::string> AllCodes() {
    return {ProductCode(PackagePath(kVersion)), ProductCode(PackagePath(kLaterVersion)),
            ProductCode(ReleasedPackage()), kReleasedComponentCode};
  }
};

TEST_F(Package, InstallsIntoTheSystemFolderForTheMachineRunsAndUninstallsSilently) {
  const std::string package = PackagePath(kVersion);
  const std::string code = ProductCode(package);
  ASSERT_FALSE(code.empty()) << "no ProductCode in " << package;
  EXPECT_EQ(TableValue(package, "Property", "ALLUSERS", "Value"), "1") << "not a per-machine package";

  ASSERT_EQ(Install(package), 0);
  ASSERT_TRUE(fs::exists(InstalledPath())) << "not in " << SystemFolder();
  ExpectInstalled(kVersion, package, e2e::ScrPath());
  if (Win64())
    EXPECT_FALSE(fs::exists(std::getenv("WINEPREFIX") + std::string("/drive_c/windows/system32/Dormalux.scr")))
        << "in the 64-bit folder";

  Key entry = Entries("32")[0];
  EXPECT_EQ(entry.values["Publisher"], "Tessarine");
  EXPECT_NE(entry.values["SystemComponent"], "0x1") << "hidden from the list of installed programs";
  EXPECT_EQ(entry.values["NoRepair"], "0x1") << "a repair is offered";
  EXPECT_EQ(entry.values["URLInfoAbout"], HomePage());
  if (Win64()) EXPECT_TRUE(Entries("64").empty()) << "a 32-bit package's entry in the 64-bit view";
  // Under Wine the list's entry is the machine's whatever the scope; Windows Installer's own keys tell.
  EXPECT_FALSE(Query(kMachineProducts + Packed(code)).empty()) << "not registered for the machine";
  EXPECT_TRUE(Query(kUserProducts + Packed(code)).empty()) << "registered for one user";

  ExpectSaverRunsFromSystemFolder();

  ASSERT_EQ(Uninstall(package), 0);
  ExpectNothingLeft({code, kReleasedComponentCode});
}

TEST_F(Package, KeepsTheCodesOfTheReleasedPackage) {
  for (const std::string& package : {ReleasedPackage(), PackagePath(kVersion)}) {
    SCOPED_TRACE(package);
    EXPECT_EQ(TableValue(package, "Property", "UpgradeCode", "Value"), kReleasedUpgradeCode);
    EXPECT_EQ(TableValue(package, "Component", "Saver", "ComponentId"), kReleasedComponentCode);
  }
}

TEST_F(Package, ReplacesTheReleasedVersionInPlace) {
  ASSERT_EQ(Install(ReleasedPackage()), 0);
  ExpectInstalled(kReleasedVersion, ReleasedPackage(), MarkedScr(kReleasedVersion));

  const std::string later = PackagePath(kLaterVersion);
  ASSERT_EQ(Install(later), 0);
  ExpectInstalled(kLaterVersion, later, MarkedScr(kLaterVersion));
  // The installed file stays registered under the component code that the released package knows.
  std::vector<Key> component = Query(kMachineComponents + Packed(kReleasedComponentCode));
  ASSERT_EQ(component.size(), 1u) << "no component " << kReleasedComponentCode << " of the machine";
  EXPECT_EQ(component[0].values[Packed(ProductCode(later))],
            "C:\\windows\\" + SystemFolder() + "\\Dormalux.scr");

  ASSERT_EQ(Uninstall(later), 0);
  ExpectNothingLeft(AllCodes());
}

TEST_F(Package, RefusesADowngradeAndKeepsTheNewerVersion) {
  const std::string later = PackagePath(kLaterVersion);
  ASSERT_EQ(Install(later), 0);
  EXPECT_EQ(Install(PackagePath(kVersion)), kInstallFailure);
  ExpectInstalled(kLaterVersion, later, MarkedScr(kLaterVersion));
  ASSERT_EQ(Uninstall(later), 0);
  ExpectNothingLeft(AllCodes());
}

TEST_F(Package, RefusesAPerUserInstallAndLeavesNothing) {
  const std::string package = "\"" + e2e::WindowsPath(PackagePath(kVersion)) + "\"";
  EXPECT_EQ(Msiexec("/i " + package + " /qn ALLUSERS=\"\""), kInstallFailure);
  ExpectNothingLeft(AllCodes());
}

TEST_F(Package, InstalledTwiceLeavesOneEntryWhichItsProductCodeRemoves) {
  const std::string package = PackagePath(kVersion);
  ASSERT_EQ(Install(package), 0);
  EXPECT_EQ(Install(package), 0);
  ExpectInstalled(kVersion, package, e2e::ScrPath());
  ASSERT_EQ(Msiexec("/x " + ProductCode(package) + " /qn"), 0);
  ExpectNothingLeft(AllCodes());
}

// Windows Installer compares three fields of a version, at most 255.255.65535.
TEST(BuildMsi, RefusesAVersionThatWindowsInstallerCannotTellApart) {
  for (const char* version : {"1.0.0.2", "256.0.0", "1.256.0", "1.0.65536", "1.0", "01.0.0", "1.0.0-rc1"}) {
    SCOPED_TRACE(version);
    const std::string out = e2e::OutputDir() + "/refused.msi";
    e2e::CommandResult r = RunBuildMsi(e2e::ScrPath(), version, out);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot tell " + std::string(version) + " from other versions"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_TRUE(BuildPackage(e2e::ScrPath(), "255.255.65535", e2e::OutputDir() + "/highest.msi"));
}

// The launch conditions as Windows Installer judges them (condition.exe), with the values it may
// hold then. msiexec cannot give them all: Windows Installer makes ALLUSERS=2 into 1 before it
// judges them where it installs for the machine, and Wine does so for every user; a 2 that is left
// means one user's install.
TEST(LaunchConditions, TakeOnlyAnInstallForTheMachineByAnAdministrator) {
  const std::string package = e2e::OutputDir() + "/conditions.msi";
  ASSERT_TRUE(BuildPackage(e2e::ScrPath(), kVersion, package));
  const struct {
    const char* what;
    std::vector<std::string> properties;
    bool installs;
  } cases[] = {
      {"for the machine, by an administrator", {"ALLUSERS=1", "Privileged=1"}, true},
      {"for one user", {"ALLUSERS=", "Privileged=1"}, false},
      {"for one user, by ALLUSERS=2", {"ALLUSERS=2", "Privileged=1"}, false},
      {"by a user without an administrator's rights", {"ALLUSERS=1", "Privileged="}, false},
      {"a removal, by anyone", {"Installed=1", "ALLUSERS=", "Privileged="}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {"wine", e2e::WindowsBuild() + "/tests/package/condition/condition.exe",
                                     e2e::WindowsPath(package)};
    argv.insert(argv.end(), c.properties.begin(), c.properties.end());
    e2e::CommandResult r = e2e::Run(argv);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("ALLUSERS"), std::string::npos) << "no launch condition reads ALLUSERS:\n" << r.out;
    // Windows Installer goes on only where every launch condition holds.
    const bool installs = !std::regex_search(r.out, std::regex("(^|\n)false ")) &&
                          std::regex_search(r.out, std::regex("(^|\n)true "));
    EXPECT_EQ(installs, c.installs) << r.out;
  }
}

// A package code names one package, and Windows Installer takes two packages under one code for
// each other. Two builds of one version from two commits are two packages of one product: where
// one is installed, the other is refused (1638) rather than mistaken for it.
TEST(BuildMsi, GivesEachCommitItsOwnPackageCodeUnderTheVersionsProductCode) {
  const char* commits[] = {"0123456789abcdef0123456789abcdef01234567", "89abcdef0123456789abcdef0123456789abcdef"};
  std::string products[2], packages[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(commits[i]);
    const std::string out = e2e::OutputDir() + "/commit-" + std::to_string(i) + ".msi";
    e2e::CommandResult r = RunBuildMsi(e2e::ScrPath(), kVersion, out, {}, commits[i]);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    products[i] = ProductCode(out);
    packages[i] = PackageCode(out);
    ASSERT_FALSE(packages[i].empty()) << "no package code in " << out;
  }
  EXPECT_EQ(products[0], products[1]);
  EXPECT_NE(packages[0], packages[1]);
}

// The package's times are the commit's however long the build takes: a clock that only starts
// at the commit's time would stamp a later second into a build that crosses one. Here wixl takes
// a second and a half longer than it would.
TEST(BuildMsi, StampsTheCommitsTimeHoweverLongTheBuildTakes) {
  const std::string bin = e2e::OutputDir() + "/slow-bin";
  fs::create_directories(bin);
  Spill(bin + "/wixl", "#!/bin/sh\nsleep 1.5\nexec /usr/bin/wixl \"$@\"\n");
  fs::permissions(bin + "/wixl", fs::perms::owner_all, fs::perm_options::add);
  const std::string out = e2e::OutputDir() + "/slow.msi";
  e2e::CommandResult r = RunBuildMsi(e2e::ScrPath(), kVersion, out, {{"PATH", bin + ":" + std::getenv("PATH")}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  e2e::CommandResult info = e2e::Run({"msiinfo", "suminfo", out}, 60000, {{"TZ", "UTC"}});
  EXPECT_NE(info.out.find("Created: Sat Jan  1 00:00:00 2000"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Last saved: Sat Jan  1 00:00:00 2000"), std::string::npos) << info.out;
}

}  // namespace
