// Configure mode end to end: the about box of the built Dormalux.scr under Wine and Xvfb, its logo
// as it reaches the screen, the ways to end it, and the home page that a click opens.
// e2e-timeout: 300
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/Harness.h"

namespace {

// The exit code of the saver expected after the box ends, whether by Enter, Escape or a click on
// OK.
constexpr uint32_t kDialogResult = 1;
constexpr uint32_t kCaptionStyle = 0x00C00000, kSystemMenuStyle = 0x00080000;  // WS_CAPTION, WS_SYSMENU
constexpr int kLogoWidth = 290, kLogoHeight = 131, kLogoTop = 7;

// Windows programs end their lines with a carriage return and a line feed, and getline removes
// only the latter. Empty lines are dropped, so callers can compare or count the result directly.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// "wine aboutprobe.exe ARGS..." (tests/e2e/about/AboutProbe.cpp): its output, line by line.
std::vector<std::string> AboutProbe(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"wine", e2e::WindowsBuild() + "/tests/e2e/about/aboutprobe.exe"};
  argv.insert(argv.end(), args.begin(), args.end());
  e2e::CommandResult result = e2e::Run(argv);
  // A failed run gives an empty list, so callers notice it by the number of lines and need no
  // separate status.
  return result.status == 0 ? Lines(result.out) : std::vector<std::string>{};
}

bool SetRegistry(const std::string& key, const std::string& value, const std::string& data) {
  // Without a type, reg writes REG_SZ, the type that RegistryValue looks for when it reads a value
  // back. The /f overwrites an existing value without asking, which would otherwise wait for an
  // answer.
  return e2e::Run({"wine", "reg", "add", key, "/v", value, "/d", data, "/f"}).status == 0;
}

// A text value of the test's own prefix, changed for the life of the object and then put back.
class RegistryValue {
public:
  RegistryValue(std::string key, std::string value) : key_(std::move(key)), value_(std::move(value)) {
    e2e::CommandResult query = e2e::Run({"wine", "reg", "query", key_, "/v", value_});
    for (const std::string& line : Lines(query.out)) {
      const size_t type = line.find("REG_SZ");
      // In a line such as "ButtonFace    REG_SZ    0 0 0", type + 6 steps over the type's name and
      // the search skips the blanks after it. The rest is kept whole, including the spaces inside
      // the data.
      if (type != std::string::npos) old_ = line.substr(line.find_first_not_of(" \t", type + 6));
    }
  }
  // A failed ASSERT returns from the test body, which still runs this destructor, so a changed
  // value does not outlast a failing test.
  ~RegistryValue() {
    if (old_) SetRegistry(key_, value_, *old_);
  }
  bool Set(const std::string& data) { return SetRegistry(key_, value_, data); }

private:
  std::string key_, value_;
  std::optional<std::string> old_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The home page the Windows build was configured with, as about/CMakeLists.txt keeps it.
std::string ConfiguredHomePage() { return FileBytes(e2e::WindowsBuild() + "/about/home-page.txt"); }

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// A failure gives a picture of width 0. Mismatch finds no differing pixel in such a picture, so
// tests must check the size before they trust a result of 0.
Picture ReadPpm(const std::string& path) {
  Picture picture;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  if (!(in >> magic >> picture.width >> picture.height >> maximum) || magic != "P6" || maximum != 255) return {};
  // Exactly one whitespace byte separates the header from the pixels. Skipping with >> would also
  // swallow first pixels whose bytes happen to be whitespace.
  in.get();
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  if (!in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size())))
    return {};
  return picture;
}

// The logo of the built program, drawn by the image library over FACE (0xBBGGRR).
Picture ExpectedLogo(uint32_t face, bool markWhite, const std::string& name) {
  const std::string path = e2e::OutputDir() + "/" + name + ".ppm";
  char faceText[16];
  snprintf(faceText, sizeof faceText, "0x%06X", face);
  // The output is not looked at: if the probe writes no picture, ReadPpm returns an empty one and
  // the size check in the test fails.
  AboutProbe({"logo", e2e::WindowsPath(e2e::ScrPath()), faceText, markWhite ? "1" : "0", e2e::WindowsPath(path)});
  return ReadPpm(path);
}

// How many pixels of the shot's box at (x, y) differ from the picture.
int Mismatch(const e2e::Image& shot, int x, int y, const Picture& picture) {
  int differing = 0;
  for (int py = 0; py < picture.height; ++py)
    for (int px = 0; px < picture.width; ++px) {
      const int sx = x + px, sy = y + py;
      // Rows follow each other without padding, three bytes to a pixel. In a picture 290 wide, the
      // pixel at (2, 1) starts at byte (290 + 2) * 3 = 876.
      const uint8_t* want = &picture.rgb[(static_cast<size_t>(py) * picture.width + px) * 3];
      // The bounds come first so that At is not asked for a pixel outside the shot. Such a pixel
      // counts as different, so a box partly off the screen cannot match.
      if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height ||
          !std::equal(want, want + 3, shot.At(sx, sy)))
        ++differing;
    }
  return differing;
}

class AboutBox : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(e2e::UnmanagedWindows());
  }
  // This also runs after a failed test, where the box may still be open and would be found by the
  // next test in place of its own.
  void TearDown() override { e2e::KillWindowOwner("#32770", "Tessarine"); }

  // Starts the saver with TAIL and waits for its about box; fills box_ and client_.
  void Open(const std::vector<std::string>& tail) {
    saver_.emplace(e2e::Start(tail));
    box_ = e2e::FindWindow("#32770", "Tessarine");
    ASSERT_TRUE(box_.found) << "no about box";
    std::vector<std::string> client = AboutProbe({"client", std::to_string(box_.hwnd)});
    ASSERT_EQ(client.size(), 1u);
    std::istringstream in(client[0]);
    std::string word;
    in >> word >> clientX_ >> clientY_ >> clientWidth_ >> clientHeight_;
    ASSERT_EQ(word, "client");
  }

  uint32_t Face() {
    std::vector<std::string> out = AboutProbe({"face"});
    // The first five characters are the word "face" and a blank, and the rest is read as
    // hexadecimal. The failure value lies outside the 0xBBGGRR range, so it cannot be taken for
    // black.
    return out.size() == 1 ? static_cast<uint32_t>(std::stoul(out[0].substr(5), nullptr, 16)) : 0xFFFFFFFFu;
  }

  // Waits for the logo's area on the screen to show PICTURE; the mismatching pixels of the last shot.
  int AwaitLogo(const Picture& picture, const std::string& shotName) {
    // The logo is centred across the client area and sits 7 pixels below its top. A client area
    // 310 wide, for example, would put it 10 pixels from the left.
    const int x = clientX_ + (clientWidth_ - kLogoWidth) / 2, y = clientY_ + kLogoTop;
    // The value stays at -1 while no usable screenshot has been taken, so a missing shot is not
    // mistaken for a perfect match.
    int differing = -1;
    e2e::WaitUntil([&] {
      e2e::Image shot = e2e::Screenshot(shotName);
      differing = shot.width ? Mismatch(shot, x, y, picture) : -1;
      return differing == 0;
    }, 10000, 300);
    return differing;
  }

  std::optional<uint32_t> AwaitExit() {
    e2e::WaitUntil([&] { return !saver_->Running(); }, 10000);
    return saver_->ExitCode();
  }

  std::optional<uint32_t> EndBy(const std::function<bool()>& input) {
    // GoogleTest's fatal assertions need a function that returns nothing, so this one is not
    // fatal. The exit code is then still waited for and compared.
    EXPECT_TRUE(e2e::InputUntilEnded(*saver_, input)) << "xdotool failed";
    return AwaitExit();
  }
  std::optional<uint32_t> EndByKey(const std::string& key) {
    return EndBy([&] { return e2e::Key(key); });
  }

  std::optional<e2e::Background> saver_;  // the saver, started through launcher.exe
  e2e::WindowInfo box_;
  int clientX_ = 0, clientY_ = 0, clientWidth_ = 0, clientHeight_ = 0;
};

class AboutBoxTails : public AboutBox, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(AboutBoxTails, ShowTheCaptionedBoxWithOneDefaultOkButton) {
  Open(GetParam());
  EXPECT_TRUE(box_.visible);
  // WS_CAPTION consists of two bits, and one of them alone is only a border. The comparison with
  // the whole mask requires both.
  EXPECT_EQ(box_.style & kCaptionStyle, kCaptionStyle);
  EXPECT_EQ(box_.style & kSystemMenuStyle, 0u) << "no close box";
  // Equality with a list of one line also rules out any further child window. The last digit of
  // the style is BS_DEFPUSHBUTTON, which makes OK the default button.
  EXPECT_EQ(AboutProbe({"children", std::to_string(box_.hwnd)}),
            std::vector<std::string>{"child 1 0x50010001 Button OK"});
  EXPECT_EQ(EndByKey("Escape"), kDialogResult);
}

INSTANTIATE_TEST_SUITE_P(Configure, AboutBoxTails,
                         ::testing::Values(std::vector<std::string>{"/c"}, std::vector<std::string>{},
                                           std::vector<std::string>{"-C:0"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& p) {
                           // The names go by position, so they have to follow the order of the
                           // values above.
                           return p.index == 0 ? "SlashC" : p.index == 1 ? "EmptyTail" : "MinusCColonZero";
                         });

TEST_F(AboutBox, LogoOnTheScreenIsTheLogoOverTheFaceColourPixelForPixel) {
  Open({"/c"});
  const uint32_t face = Face();
  // A black face calls for the white mark, while the expected picture below is drawn with
  // markWhite false.
  ASSERT_NE(face, 0u) << "Wine's default face is not black";
  const Picture expected = ExpectedLogo(face, false, "expected-logo");
  ASSERT_EQ(expected.width, kLogoWidth);
  ASSERT_EQ(expected.height, kLogoHeight);
  EXPECT_EQ(AwaitLogo(expected, "about-box-screen"), 0);
  // The box alone, for a person to look at.
  e2e::Run({"convert", e2e::OutputDir() + "/about-box-screen.png", "-crop",
            std::to_string(box_.right - box_.left) + "x" + std::to_string(box_.bottom - box_.top) + "+" +
                std::to_string(box_.left) + "+" + std::to_string(box_.top),
            "+repage", e2e::OutputDir() + "/about-box.png"});
  EXPECT_EQ(EndByKey("Return"), kDialogResult);
}

TEST_F(AboutBox, OnABlackFaceTheMarkIsDrawnWhite) {
  RegistryValue buttonFace("HKCU\\Control Panel\\Colors", "ButtonFace");
  // The colour is set before Open, so that the saver's process starts with the black face already
  // in place.
  ASSERT_TRUE(buttonFace.Set("0 0 0"));
  Open({"/c"});
  ASSERT_EQ(Face(), 0u);
  const Picture expected = ExpectedLogo(0, true, "expected-logo-on-black");
  ASSERT_EQ(expected.width, kLogoWidth);
  const size_t white = static_cast<size_t>(std::count_if(
      expected.rgb.begin(), expected.rgb.end(), [](uint8_t channel) { return channel == 255; }));
  // The count is of channel bytes, so 3000 means at least 1000 pixels out of 290 * 131 = 37990.
  // Without this check, a mark missing from both pictures would still compare as equal.
  EXPECT_GT(white, 3000u) << "the expected mark is white";
  EXPECT_EQ(AwaitLogo(expected, "about-box-on-black"), 0);
  EXPECT_EQ(EndByKey("Escape"), kDialogResult);
}

struct EndCase {
  const char* name;
  bool clickOk;
  const char* key;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class AboutBoxEnds : public AboutBox, public ::testing::WithParamInterface<EndCase> {};

TEST_P(AboutBoxEnds, WithExitCodeOne) {
  Open({"/c"});
  if (GetParam().clickOk) {
    // The search is limited to the box, so a button of the same name elsewhere is not clicked.
    e2e::WindowInfo ok = e2e::FindWindow("Button", "OK", 5000, box_.hwnd);
    ASSERT_TRUE(ok.found);
    ASSERT_TRUE(e2e::MoveTo((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2));
    EXPECT_EQ(EndBy([] { return e2e::Click(1); }), kDialogResult);
  } else {
    EXPECT_EQ(EndByKey(GetParam().key), kDialogResult);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxEnds,
                         ::testing::Values(EndCase{"Enter", false, "Return"}, EndCase{"Escape", false, "Escape"},
                                           EndCase{"ClickOnOk", true, nullptr}),
                         [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

TEST_F(AboutBox, ALeftClickOnTheSurfaceOpensTheHomePageAndTheBoxStays) {
  // Wine opens web addresses with winebrowser, which runs the first of these programs it finds.
  const std::string log = e2e::OutputDir() + "/browser.log";
  const std::string browser = e2e::OutputDir() + "/browser.sh";
  // The script adds one line for each start, so the number of lines is the number of times the
  // page was opened. The stream is a temporary and closes at the end of the statement, before
  // anything runs the script.
  std::ofstream(browser) << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
  ASSERT_EQ(chmod(browser.c_str(), 0755), 0);
  // As the script only appends, lines left by an earlier run would be counted as clicks.
  unlink(log.c_str());
  ASSERT_TRUE(SetRegistry("HKCU\\Software\\Wine\\WineBrowser", "Browsers", browser));

  Open({"/c"});
  auto opened = [&] {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return Lines(text.str());
  };
  const std::string page = ConfiguredHomePage();
  ASSERT_FALSE(page.empty());
  // The terminating null is part of the search, so a longer address that merely begins with this
  // page does not count.
  EXPECT_NE(FileBytes(e2e::ScrPath()).find(page + '\0'), std::string::npos) << "Dormalux.scr holds " << page;
  // On the logo, then on the bare face below it.
  const int points[][2] = {{clientWidth_ / 2, kLogoTop + kLogoHeight / 2}, {8, clientHeight_ - 8}};
  // Each click is waited for before the next one, so a page that opens late is not credited to the
  // wrong click. The first point is at y 7 + 131 / 2 = 72, the middle of the logo; the second is
  // near the lower left corner.
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(e2e::MoveTo(clientX_ + points[i][0], clientY_ + points[i][1]));
    ASSERT_TRUE(e2e::Click(1));
    EXPECT_TRUE(e2e::WaitUntil([&] { return opened().size() == i + 1; }, 15000)) << "click " << i + 1;
  }
  // The whole list is compared once more, which checks the address itself and not only how many
  // were opened.
  EXPECT_EQ(opened(), std::vector<std::string>(2, page));
  EXPECT_TRUE(saver_->Running());
  EXPECT_TRUE(e2e::DescribeWindow(box_.hwnd).visible) << "the box stays";
  EXPECT_EQ(EndByKey("Escape"), kDialogResult);
}

}  // namespace
