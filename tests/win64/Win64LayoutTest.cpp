// Dormalux.scr on the 64-bit layout: a 64-bit Wine prefix, the saver in C:\windows\syswow64 where
// a 32-bit screen saver is installed on 64-bit Windows, named by the user's setting SCRNSAVE.EXE,
// and started by a 64-bit program (host64.exe) as the 64-bit system and Display control panel
// start it. Each mode is checked as that parent sees it, its exit code included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness/CountdownOnScreen.h"
#include "tests/e2e/harness/Harness.h"

namespace {

constexpr uint32_t kNoMode = 0xFFFFFFFFu;
constexpr uint32_t kKilled = 0xDEAD;  // the code host64.exe ends the saver with
constexpr unsigned kEndSaver = 0x8000;  // WM_APP, to host64.exe's window

// host64.exe in the background, and what it has said so far.
struct Host {
  e2e::Background process;
  explicit Host(const std::vector<std::string>& args)
      : process(e2e::WineCommand(DORMALUX_HOST64, args)) {}
  // The value of the line "KEY VALUE", waited for.
  std::string Said(const std::string& key) {
    std::string value;
    e2e::WaitUntil([&] {
      std::smatch m;
      std::string out = process.Out();
      if (!std::regex_search(out, m, std::regex("(^|\n)" + key + " ([^\r\n]*)\r?\n"))) return false;
      value = m[2].str();
      return true;
    }, 20000);
    return value;
  }
  uint32_t Number(const std::string& key) {
    std::string value = Said(key);
    return value.empty() ? 0 : static_cast<uint32_t>(std::stoul(value));
  }
  // The saver's exit code as host64.exe read it, once the saver has ended.
  std::optional<uint32_t> ExitCode(int timeoutMs = 10000) {
    process.Wait(timeoutMs);
    return process.ExitCode();
  }
};

std::optional<uint32_t> EndBy(Host& host, const std::function<bool()>& input) {
  EXPECT_TRUE(e2e::InputUntilEnded(host.process, input)) << "xdotool failed";
  return host.ExitCode();
}

// What every run of host64.exe must say first: a 64-bit parent, the saver from SysWOW64, running
// as a 32-bit program on 64-bit Windows.
void ExpectLayout(Host& host) {
  EXPECT_EQ(host.Said("host"), "64-bit");
  EXPECT_EQ(host.Said("saver"), "C:\\windows\\syswow64\\Dormalux.scr");
  EXPECT_EQ(host.Said("wow64"), "1") << "the saver does not run as a 32-bit program: "
                                     << host.process.Out();
}

class Win64Layout : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const std::string windows = std::string(std::getenv("WINEPREFIX")) + "/drive_c/windows";
    ASSERT_TRUE(std::filesystem::is_directory(windows + "/syswow64")) << "not a 64-bit prefix";
    std::filesystem::copy_file(e2e::ScrPath(), windows + "/syswow64/Dormalux.scr",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(e2e::Run({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "SCRNSAVE.EXE", "/d",
                        "C:\\windows\\syswow64\\Dormalux.scr", "/f"})
                  .status,
              0);
    ASSERT_TRUE(e2e::UnmanagedWindows());
    ASSERT_FALSE(e2e::CountdownLines().empty()) << "probe render failed";
  }
  void TearDown() override {
    e2e::KillWindowOwner(e2e::kSaverClass, e2e::kSaverTitle);
    e2e::KillWindowOwner("#32770", "Tessarine");
  }
};

struct PreviewEnd {
  const char* name;
  std::function<bool(uint32_t hostWindow)> end;
  uint32_t exitCode;
};
void PrintTo(const PreviewEnd& e, std::ostream* os) { *os << e.name; }

class Win64Preview : public Win64Layout, public ::testing::WithParamInterface<PreviewEnd> {};

TEST_P(Win64Preview, RunsAsAChildOfTheHostsWindowUntilTheHostEndsIt) {
  Host host({"preview", "152", "112"});
  ExpectLayout(host);
  uint32_t hostWindow = host.Number("window");
  ASSERT_NE(hostWindow, 0u) << host.process.Out();
  e2e::WindowInfo preview = e2e::FindWindow(e2e::kSaverClass, e2e::kPreviewTitle, 20000, hostWindow);
  ASSERT_TRUE(preview.found) << "no preview in the host's window";
  EXPECT_EQ(preview.className, e2e::kSaverClass);
  EXPECT_EQ(preview.title, e2e::kPreviewTitle);
  EXPECT_EQ(preview.parent, hostWindow);
  EXPECT_EQ(preview.pid, host.Number("pid"));
  EXPECT_EQ(preview.clientWidth, 152);
  EXPECT_EQ(preview.clientHeight, 112);

  ASSERT_TRUE(GetParam().end(hostWindow));
  EXPECT_EQ(host.ExitCode(), std::optional<uint32_t>(GetParam().exitCode)) << host.process.Out();
  EXPECT_TRUE(e2e::WaitWindowGone(preview.hwnd, 5000));
}

INSTANTIATE_TEST_SUITE_P(
    Host64, Win64Preview,
    ::testing::Values(
        PreviewEnd{"Killed",
                   [](uint32_t w) {
                     return e2e::Probe({"post", std::to_string(w), std::to_string(kEndSaver), "0", "0"})
                                .status == 0;
                   },
                   kKilled},
        PreviewEnd{"WindowDestroyed",
                   [](uint32_t w) { return e2e::Probe({"close", std::to_string(w)}).status == 0; }, 0}),
    [](const ::testing::TestParamInfo<PreviewEnd>& info) { return std::string(info.param.name); });

TEST_F(Win64Layout, AboutBoxIsOwnedByTheHostsWindowAndEscapeEndsItWithOne) {
  Host host({"configure"});
  ExpectLayout(host);
  uint32_t hostWindow = host.Number("window");
  ASSERT_NE(hostWindow, 0u) << host.process.Out();
  e2e::WindowInfo box = e2e::FindWindow("#32770", "Tessarine");
  ASSERT_TRUE(box.found) << "no about box";
  EXPECT_EQ(box.owner, hostWindow);
  EXPECT_EQ(box.pid, host.Number("pid"));
  EXPECT_EQ(EndBy(host, [] { return e2e::Key("Escape"); }), std::optional<uint32_t>(1));
}

TEST_F(Win64Layout, FullScreenCountsAndAKeyEndsItWithZero) {
  Host host({"run", "/s"});
  ExpectLayout(host);
  ASSERT_TRUE(e2e::FindWindow(e2e::kSaverClass, e2e::kSaverTitle).found) << "no saver window";
  std::optional<int> count = e2e::WaitForCount("win64-saver");
  ASSERT_TRUE(count) << "no countdown line at the top-left";
  EXPECT_GE(*count, 100);
  EXPECT_LE(*count, 120);
  EXPECT_EQ(EndBy(host, [] { return e2e::Key("space"); }), std::optional<uint32_t>(0));
}

TEST_F(Win64Layout, PasswordChangeGivesMinusOne) {
  Host host({"run", "/a"});
  ExpectLayout(host);
  EXPECT_EQ(host.ExitCode(20000), std::optional<uint32_t>(kNoMode)) << host.process.Out();
}

}  // namespace
