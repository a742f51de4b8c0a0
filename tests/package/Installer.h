// What the package tests share: Windows Installer, the registry and the installed saver under Wine,
// in the prefix that ctest gives the run, a 32-bit one (WINEARCH=win32) or a 64-bit one (win64).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness/Harness.h"

namespace package {

bool Win64();
std::string SystemFolder();   // where Windows Installer puts a 32-bit package's SystemFolder
std::string InstalledPath();  // Dormalux.scr there, as a Linux path
// Windows Installer and reg.exe as the system runs them: 64-bit programs on 64-bit Windows.
std::string SystemWine();

std::string Slurp(const std::string& path);
void Spill(const std::string& path, const std::string& bytes);

// build-msi, as tools/package runs it, with a fixed time and commit (unless one is given); the home
// page is the Windows build's (HomePage()). BuildPackage is true when it wrote the package.
e2e::CommandResult RunBuildMsi(const std::string& scr, const std::string& version, const std::string& out,
                               const e2e::Environment& env = {},
                               const std::string& commit = "0123456789abcdef0123456789abcdef01234567");
bool BuildPackage(const std::string& scr, const std::string& version, const std::string& out);
std::string HomePage();

// msiexec with these arguments (a Windows command line, /qn included where wanted), waited for: its
// full exit code, which a shell would see only in its low 8 bits (1603 as 67), or -1 when none came.
long Msiexec(const std::string& arguments);
// "/i PACKAGE /qn" and "/x PACKAGE /qn", for a package given as a Linux path.
long Install(const std::string& package);
long Uninstall(const std::string& package);

// A value of a package's table (msiinfo export): the column of the row whose first field is key.
std::string TableValue(const std::string& package, const std::string& table, const std::string& key,
                       const std::string& column);
std::string ProductCode(const std::string& package);
std::string PackageCode(const std::string& package);  // the summary information's revision number

// The form in which Windows Installer keeps a code in its own keys.
std::string Packed(const std::string& code);

// reg query KEY /s in one view of the registry ("32" or "64", or the system's own when empty): each
// key with its values, or nothing when the key is not there (a failure if it must be present). An
// empty key gives nothing either.
struct Key {
  std::string name;
  std::map<std::string, std::string> values;
};
std::vector<Key> Query(const std::string& key, const std::string& view = "", bool present = false);

// The entries of the list of installed programs whose DisplayName is Dormalux, in one view.
std::vector<Key> Entries(const std::string& view);

// What an uninstall must have taken away: the file, its entry, the package that Windows Installer
// keeps, and every mention of the program or of these codes in the registry.
void ExpectNothingLeft(const std::vector<std::string>& codes);

// The installed saver, started from the system folder as Windows starts it: the count at the
// top-left, and a key ends it with 0.
void ExpectSaverRunsFromSystemFolder();

}  // namespace package
