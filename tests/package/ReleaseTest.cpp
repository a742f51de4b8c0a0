// The release as tools/package makes it, in copies of this work tree committed as one commit
// (commit-copy), with a throwaway certificate authority (make-test-keys) and a time-stamp authority
// on this computer (time-stamp-server). Unsigned, two copies of one commit must give the same
// archive and MSI, byte for byte. Signed, the archive's Dormalux.scr and the MSI must verify against
// the authority and name the signer; the program without its signature must be the unsigned one;
// one changed byte must fail; a time stamp must keep the signature good after the certificate has
// expired; the signed MSI must install the signed program, which runs; and Windows' own check,
// WinVerifyTrust, must accept them with the authority among the trusted roots. Every SHA256SUMS
// must check where a user finds it. A home page given to tools/package must reach the about box and
// the list of installed programs, tools/package must print the MSI's product code, and a version
// released from another commit must be refused unless tools/package is told to build it.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"
#include "tests/package/Installer.h"

namespace {

namespace fs = std::filesystem;
using namespace package;

const std::string kName = std::string("Dormalux-") + DORMALUX_VERSION;
const char kPassword[] = "correct horse battery staple";
const char kSigner[] = "Tessarine Test Signer";
const char kHere[] = DORMALUX_SOURCE_DIR "/tests/package/";
// With the characters of a query, which no shell or command line may split.
const char kHomePage[] = "https://www.example.org/dormalux/?from=about&v=2";
// Texts to change a byte of: the program's message, the package's comment.
const char kProgramText[] = "Hibernate() failed.";
const char kPackageText[] = "Hibernates the computer after a visible";

std::string Dir() { return e2e::OutputDir() + "/release"; }
std::string Keys() { return Dir() + "/keys"; }
std::string KeyFile(const std::string& file) { return Keys() + "/" + file; }

// One release, kept where a user would unpack it: the dist folder's three files, and the archive
// unpacked in archive/.
struct Release {
  explicit Release(std::string folder) : dir(std::move(folder)) {}
  std::string dir;
  std::string homePage, printed;  // the build's, and what tools/package printed
  std::string Archive() const { return dir + "/" + kName + ".zip"; }
  std::string Msi() const { return dir + "/" + kName + ".msi"; }
  std::string Scr() const { return dir + "/archive/Dormalux.scr"; }
};
Release Unsigned{Dir() + "/unsigned"}, UnsignedElsewhere{Dir() + "/unsigned-elsewhere"},
    Signed{Dir() + "/signed"}, Stamped{Dir() + "/stamped"}, HomePaged{Dir() + "/home-paged"};

struct Copy {
  std::string root, commit;
};
Copy First, Second, Later;
e2e::CommandResult WithoutPassword, ReleasedElsewhere, QuotedHomePage;
bool DistKeptWithoutPassword = false, NoMsiWhenRefused = false;

// The command run in that folder, as by a user who has gone there.
e2e::CommandResult InFolder(const std::string& folder, const std::vector<std::string>& argv) {
  std::vector<std::string> command = {"env", "-C", folder};
  command.insert(command.end(), argv.begin(), argv.end());
  return e2e::Run(command);
}

e2e::CommandResult RunPackage(const Copy& copy, const std::vector<std::string>& args, const e2e::Environment& env) {
  std::vector<std::string> argv = {copy.root + "/tools/package"};
  argv.insert(argv.end(), args.begin(), args.end());
  e2e::CommandResult r = e2e::Run(argv, 300000, env);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r;
}

// The copy's dist folder, kept as this release, with what tools/package printed.
void Keep(const Copy& copy, Release& release, const e2e::CommandResult& run) {
  release.printed = run.out;
  release.homePage = Slurp(copy.root + "/build/package/about/home-page.txt");
  fs::remove_all(release.dir);
  fs::create_directories(release.dir);
  for (const std::string& file : {kName + ".zip", kName + ".msi", std::string("SHA256SUMS")})
    fs::copy_file(copy.root + "/dist/" + file, release.dir + "/" + file);
  e2e::CommandResult r = e2e::Run({"unzip", "-q", release.Archive(), "-d", release.dir + "/archive"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

e2e::CommandResult Git(const Copy& copy, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"git", "-C", copy.root, "-c", "user.name=Dormalux", "-c",
                                   "user.email=release@tessarine.example", "-c", "commit.gpgsign=false"};
  argv.insert(argv.end(), args.begin(), args.end());
  e2e::CommandResult r = e2e::Run(argv);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r;
}

Copy CommitCopy(const std::string& root) {
  e2e::CommandResult r = e2e::Run({std::string(kHere) + "commit-copy", DORMALUX_SOURCE_DIR, root}, 120000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return {root, r.out.substr(0, r.out.find('\n'))};
}

e2e::CommandResult Verify(const std::string& file, const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv = {"osslsigncode", "verify", "-CAfile", KeyFile("authority.pem")};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-in", file});
  return e2e::Run(argv);
}

// A copy of file with the byte at the start of text (which must be in it) changed.
std::string ChangedCopy(const std::string& file, const std::string& text) {
  std::string bytes = Slurp(file);
  size_t at = bytes.find(text);
  EXPECT_NE(at, std::string::npos) << text << " is not in " << file;
  if (at != std::string::npos) bytes[at] ^= 0x20;
  const std::string changed = Dir() + "/changed/" + fs::path(file).filename().string();
  Spill(changed, bytes);
  return changed;
}

// trust.exe under Wine: what it printed.
std::string Trust(const std::string& command, const std::string& file) {
  e2e::CommandResult r =
      e2e::Run({"wine", e2e::WindowsBuild() + "/tests/package/trust/trust.exe", command, e2e::WindowsPath(file)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::string out;
  for (char c : r.out)
    if (c != '\r') out += c;
  return out;
}
std::string Line(const std::string& lines, const std::string& field) {
  std::smatch m;
  return std::regex_search(lines, m, std::regex("(^|\n)" + field + " ([^\n]*)")) ? m[2].str() : "";
}

class ReleaseTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(e2e::UnmanagedWindows());
    ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
    const e2e::Environment password = {{"DORMALUX_SIGN_PASSWORD", kPassword}};
    e2e::CommandResult keys = e2e::Run({std::string(kHere) + "make-test-keys", Keys()}, 60000, password);
    ASSERT_EQ(keys.status, 0) << keys.out << keys.err;

    // Two folders of different depths and names.
    First = CommitCopy(Dir() + "/a/dormalux");
    Second = CommitCopy(Dir() + "/second-copy/of/dormalux");
    ASSERT_FALSE(First.commit.empty());

    // First is the release of its version; building its commit again is reproducing it.
    Git(First, {"tag", "-a", "-m", "The release", std::string("v") + DORMALUX_VERSION});
    Keep(First, Unsigned, RunPackage(First, {}, {}));
    Keep(Second, UnsignedElsewhere, RunPackage(Second, {}, {}));

    // A later commit of the released version.
    Later = CommitCopy(Dir() + "/later/dormalux");
    Git(Later, {"tag", "-a", "-m", "The release", std::string("v") + DORMALUX_VERSION});
    Git(Later, {"commit", "-q", "--allow-empty", "-m", "A later commit"});
    ReleasedElsewhere = e2e::Run({Later.root + "/tools/package"}, 300000);
    QuotedHomePage = e2e::Run({Later.root + "/tools/package", "--reuse-version", "--home-page",
                               "https://www.example.org/\"dormalux\"/"},
                              300000);
    NoMsiWhenRefused = !fs::exists(Later.root + "/dist/" + kName + ".msi");
    Keep(Later, HomePaged, RunPackage(Later, {"--reuse-version", "--home-page", kHomePage}, {}));

    WithoutPassword = e2e::Run({"env", "-u", "DORMALUX_SIGN_PASSWORD", Second.root + "/tools/package", "--sign",
                                KeyFile("signer.p12")},
                               300000);
    DistKeptWithoutPassword = Slurp(Second.root + "/dist/" + kName + ".zip") == Slurp(UnsignedElsewhere.Archive());
    Keep(Second, Signed, RunPackage(Second, {"--sign", KeyFile("signer.p12")}, password));

    e2e::Background stamps({std::string(kHere) + "time-stamp-server", KeyFile("stamps.pem"), KeyFile("stamps.key"),
                            KeyFile("authority.pem")});
    ASSERT_TRUE(e2e::WaitUntil([&] { return stamps.Out().find('\n') != std::string::npos; }, 20000))
        << "the time-stamp server did not start";
    const std::string url = "http://127.0.0.1:" + stamps.Out().substr(5, stamps.Out().find('\n') - 5) + "/";
    Keep(First, Stamped, RunPackage(First, {"--sign", KeyFile("signer.p12"), "--timestamp", url}, password));
  }
  void TearDown() override {
    e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle);
    e2e::KillWindowOwner("#32770", "Tessarine");
  }
};

TEST_F(ReleaseTest, UnsignedIsTheSameFromTwoCopiesOfOneCommit) {
  EXPECT_EQ(First.commit, Second.commit);
  EXPECT_TRUE(Slurp(Unsigned.Archive()) == Slurp(UnsignedElsewhere.Archive())) << "the archives differ";
  EXPECT_TRUE(Slurp(Unsigned.Msi()) == Slurp(UnsignedElsewhere.Msi())) << "the MSIs differ";
  EXPECT_FALSE(Slurp(Unsigned.Archive()).empty());
}

TEST_F(ReleaseTest, EachSha256sumsChecksWhereAUserFindsIt) {
  for (const Release* release : {&Unsigned, &Signed, &Stamped}) {
    SCOPED_TRACE(release->dir);
    const struct {
      std::string folder;
      std::vector<std::string> files;
    } lists[] = {{release->dir + "/archive", {"Dormalux.scr", "README.txt"}},
                 {release->dir, {kName + ".zip", kName + ".msi"}}};
    for (const auto& list : lists) {
      e2e::CommandResult r = InFolder(list.folder, {"sha256sum", "-c", "SHA256SUMS"});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      std::string expected;
      for (const std::string& file : list.files) expected += file + ": OK\n";
      EXPECT_EQ(r.out, expected) << "in " << list.folder;
    }
  }
}

TEST_F(ReleaseTest, SigningTakesThePasswordFromTheEnvironmentOnly) {
  EXPECT_NE(WithoutPassword.status, 0);
  EXPECT_NE(WithoutPassword.out.find("cannot open the key " + KeyFile("signer.p12") +
                                     " with the password in DORMALUX_SIGN_PASSWORD"),
            std::string::npos)
      << WithoutPassword.out << WithoutPassword.err;
  EXPECT_TRUE(DistKeptWithoutPassword) << "the refused signing changed dist/";
}

TEST_F(ReleaseTest, SignaturesVerifyAgainstTheAuthorityAndNameTheSignerAndTheProgram) {
  for (const Release* release : {&Signed, &Stamped}) {
    for (const std::string& file : {release->Scr(), release->Msi()}) {
      SCOPED_TRACE(file);
      e2e::CommandResult r = Verify(file);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("Signature verification: ok"), std::string::npos) << r.out;
      EXPECT_TRUE(std::regex_search(r.out, std::regex("Message digest algorithm +: SHA256"))) << r.out;
      EXPECT_TRUE(std::regex_search(r.out, std::regex("Signer #0:\\s+Subject: /CN=" + std::string(kSigner))))
          << r.out;
      // What Windows shows as the program's name and link before it runs or installs the file.
      EXPECT_NE(r.out.find("\tText description: Dormalux\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\tURL description: " + release->homePage + "\n"), std::string::npos) << r.out;
      e2e::CommandResult other = e2e::Run({"osslsigncode", "verify", "-CAfile", KeyFile("other.pem"), "-in", file});
      EXPECT_NE(other.status, 0) << "verified against another authority: " << other.out;
    }
    // The MSI installs the archive's signed program.
    const std::string extracted = release->dir + "/msi";
    e2e::CommandResult r = e2e::Run({"msiextract", "-C", extracted, release->Msi()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Slurp(extracted + "/Dormalux.scr") == Slurp(release->Scr())) << "the MSI's program is not the archive's";
  }
}

TEST_F(ReleaseTest, TheProgramWithoutItsSignatureIsTheUnsignedOne) {
  for (const Release* release : {&Signed, &Stamped}) {
    SCOPED_TRACE(release->dir);
    const std::string removed = release->dir + "/removed.scr";
    e2e::CommandResult r = e2e::Run({"osslsigncode", "remove-signature", "-in", release->Scr(), "-out", removed});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(Slurp(release->Scr()) == Slurp(Unsigned.Scr())) << "not signed";
    EXPECT_TRUE(Slurp(removed) == Slurp(Unsigned.Scr())) << "not the unsigned Dormalux.scr";
  }
}

TEST_F(ReleaseTest, OneChangedByteFailsVerification) {
  const struct {
    std::string file, text;
  } cases[] = {{Signed.Scr(), kProgramText}, {Signed.Msi(), kPackageText}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Verify(c.file).status, 0);
    e2e::CommandResult r = Verify(ChangedCopy(c.file, c.text));
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("MISMATCH"), std::string::npos) << r.out;
  }
}

// The signer's certificate lasts 30 days; 60 days on, only a time-stamped signature is good.
TEST_F(ReleaseTest, ATimeStampKeepsTheSignatureGoodAfterTheCertificateHasExpired) {
  const std::string later = std::to_string(std::time(nullptr) + 60 * 86400);
  for (const std::string& file : {Stamped.Scr(), Stamped.Msi()}) {
    SCOPED_TRACE(file);
    e2e::CommandResult r = Verify(file, {"-TSA-CAfile", KeyFile("authority.pem"), "-time", later});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Timestamp Server Signature verification: ok"), std::string::npos) << r.out;
  }
  for (const std::string& file : {Signed.Scr(), Signed.Msi()}) {
    SCOPED_TRACE(file);
    e2e::CommandResult r = Verify(file, {"-time", later});
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE((r.out + r.err).find("certificate has expired"), std::string::npos) << r.out << r.err;
  }
}

TEST_F(ReleaseTest, TheSignedPackageInstallsTheSignedProgramWhichRuns) {
  ASSERT_EQ(Install(Stamped.Msi()), 0);
  EXPECT_TRUE(Slurp(InstalledPath()) == Slurp(Stamped.Scr())) << "not the signed Dormalux.scr";
  ExpectSaverRunsFromSystemFolder();
  ASSERT_EQ(Uninstall(Stamped.Msi()), 0);
  ExpectNothingLeft({ProductCode(Stamped.Msi())});
}

// A copy of the file made now, as a download is. Wine 8.0 checks a certificate's time against the
// file's own, and a file unpacked from the archive carries the commit's.
std::string Downloaded(const std::string& file) {
  const std::string copy = Dir() + "/downloaded/" + fs::path(file).filename().string();
  Spill(copy, Slurp(file));
  return copy;
}

// Wine 8.0's WinVerifyTrust checks a program's digest and builds the signer's chain, but accepts a
// chain that ends at an authority it does not trust, and takes an MSI's digest on trust: the chain's
// status is therefore read here too, and a changed MSI is left to osslsigncode.
TEST_F(ReleaseTest, WindowsChecksTheSignaturesAgainstItsTrustedRoots) {
  const unsigned long kUntrustedRoot = 0x20;  // CERT_TRUST_IS_UNTRUSTED_ROOT
  std::string before = Trust("verify", Downloaded(Stamped.Scr()));
  ASSERT_FALSE(Line(before, "chain").empty()) << before;
  EXPECT_NE(std::stoul(Line(before, "chain"), nullptr, 16) & kUntrustedRoot, 0u)
      << "the test authority is trusted before it was added:\n" << before;

  Trust("root", KeyFile("authority.der"));
  for (const std::string& file : {Stamped.Scr(), Stamped.Msi()}) {
    SCOPED_TRACE(file);
    std::string lines = Trust("verify", Downloaded(file));
    EXPECT_EQ(Line(lines, "result"), "0x00000000") << lines;
    EXPECT_EQ(Line(lines, "chain"), "0x00000000") << lines;
    EXPECT_EQ(Line(lines, "signer"), kSigner) << lines;
  }
  EXPECT_EQ(Line(Trust("verify", ChangedCopy(Stamped.Scr(), kProgramText)), "result"),
            "0x80096010");  // TRUST_E_BAD_DIGEST
  EXPECT_EQ(Line(Trust("verify", Unsigned.Scr()), "result"), "0x800B0100");  // TRUST_E_NOSIGNATURE
}

TEST_F(ReleaseTest, PrintsTheProductCodeOfTheMsiItWrote) {
  for (const Release* release : {&Unsigned, &Signed, &HomePaged}) {
    SCOPED_TRACE(release->dir);
    const std::string code = ProductCode(release->Msi());
    ASSERT_FALSE(code.empty());
    EXPECT_NE(release->printed.find("\nproduct code " + code + "\n"), std::string::npos) << release->printed;
  }
}

TEST_F(ReleaseTest, RefusesAnotherCommitOfAReleasedVersionUnlessTold) {
  const std::string released = Git(Later, {"rev-parse", "HEAD~1"}).out;
  EXPECT_NE(ReleasedElsewhere.status, 0);
  EXPECT_NE(ReleasedElsewhere.out.find("version " + std::string(DORMALUX_VERSION) + " was released from the commit " +
                                       released.substr(0, released.find('\n'))),
            std::string::npos)
      << ReleasedElsewhere.out << ReleasedElsewhere.err;
  EXPECT_TRUE(NoMsiWhenRefused) << "a refused build wrote its MSI";
  EXPECT_EQ(ProductCode(HomePaged.Msi()), ProductCode(Unsigned.Msi())) << "--reuse-version built another product";
  EXPECT_NE(PackageCode(HomePaged.Msi()), PackageCode(Unsigned.Msi()));
}

// The home page given is the build setting's, with its checks; the about box opens it, the list of
// installed programs links to it, and the archive's README.txt names it for building the program again.
TEST_F(ReleaseTest, TheHomePageGivenReachesTheAboutBoxTheMsiAndTheReadme) {
  EXPECT_NE(QuotedHomePage.status, 0);
  EXPECT_NE(QuotedHomePage.out.find("DORMALUX_HOME_PAGE must be a web address without quotes"), std::string::npos)
      << QuotedHomePage.out << QuotedHomePage.err;

  EXPECT_EQ(HomePaged.homePage, kHomePage);
  EXPECT_EQ(TableValue(HomePaged.Msi(), "Property", "ARPURLINFOABOUT", "Value"), kHomePage);
  const std::string program = Slurp(HomePaged.Scr());
  EXPECT_NE(program.find(std::string(kHomePage) + '\0'), std::string::npos);
  ASSERT_NE(Unsigned.homePage, kHomePage);
  EXPECT_EQ(program.find(Unsigned.homePage), std::string::npos) << "it holds the default " << Unsigned.homePage;
  // The archive's README.txt names it, and with it the program is built again, byte for byte.
  const std::string readme = Slurp(HomePaged.dir + "/archive/README.txt");
  EXPECT_NE(readme.find("with the home page " + std::string(kHomePage) + ",\r\n"), std::string::npos) << readme;
  e2e::CommandResult again = e2e::Run({Later.root + "/tools/reproduce", "-B", Dir() + "/reproduce", HomePaged.Scr(),
                                       std::string("-DDORMALUX_HOME_PAGE=") + kHomePage},
                                      300000);
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("the same program, byte for byte"), std::string::npos) << again.out;

  // Wine opens web addresses with winebrowser, which runs the first of these programs it finds.
  const std::string log = Dir() + "/browser.log", browser = Dir() + "/browser.sh";
  Spill(browser, "#!/bin/sh\necho \"$@\" >> '" + log + "'\n");
  fs::permissions(browser, fs::perms::owner_all, fs::perm_options::add);
  fs::remove(log);
  e2e::CommandResult reg =
      e2e::Run({"wine", "reg", "add", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Browsers", "/d", browser, "/f"});
  ASSERT_EQ(reg.status, 0) << reg.out << reg.err;
  e2e::Background box = e2e::Start({"/c"}, {{"DORMALUX_SCR", e2e::WindowsPath(HomePaged.Scr())}});
  e2e::WindowInfo w = e2e::FindWindow("#32770", "Tessarine");
  ASSERT_TRUE(w.found) << "no about box: " << box.Out();
  // On the logo, near the top of the box's face.
  ASSERT_TRUE(e2e::MoveTo((w.left + w.right) / 2, w.bottom - w.clientHeight + 60));
  ASSERT_TRUE(e2e::Click(1));
  EXPECT_TRUE(e2e::WaitUntil([&] { return Slurp(log) == std::string(kHomePage) + "\n"; }, 15000))
      << "the browser was given: " << Slurp(log);
  EXPECT_TRUE(e2e::InputUntilEnded(box, [] { return e2e::Key("Escape"); }));
  box.Wait(10000);
  EXPECT_EQ(box.ExitCode(), std::optional<uint32_t>(1)) << box.Out();
}

}  // namespace
