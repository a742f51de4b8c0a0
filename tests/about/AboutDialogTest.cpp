/*
 * Checks the about box by driving a real dialog whose system calls are recorded. The
 * AboutDialogTest tests choose what the system will answer through the shared AboutSystem record,
 * open the dialog, provoke paints, clicks or closes, and then compare the recorded blits, shell
 * calls and live blocks with what they expect. Settings that affect loading, such as hideLogo and
 * logoLength, go in before OpenDialog, while the face colour may change between paints. A second
 * group runs the dialog modally and ends it from a timer callback. The HomePage test needs no
 * window: it searches the built program file for the configured address.
 */
#include <gtest/gtest.h>
#include <stdio.h>

#include <functional>
#include <string>

#include "about/AboutDialog.h"
#include "resources/ResourceIds.h"
#include "tests/about/FakeAboutSystem.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Watchdog.h"

namespace {

const int kLogoWidth = 290;
const int kLogoHeight = 131;

// The buffer starts zeroed, so a failed call gives an empty string. A text longer than 63
// characters comes back cut.
std::string TextOf(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A whole file's bytes; empty when it cannot be read.
std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    // Binary mode keeps line ends as they are, which the byte-for-byte comparisons rely on. A
    // short read is still appended; only a count of 0 ends the loop.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    fclose(file);
  }
  return bytes;
}

// The address as the build was configured with it, kept beside the build by about/CMakeLists.txt.
std::string ConfiguredHomePage() {
  return FileBytes(TestFilePath("DORMALUX_HOME_PAGE_FILE", DORMALUX_HOME_PAGE_FILE));
}

// EnumChildWindows also visits the children of children, so the parent is compared with the list's
// first entry, where ChildrenOf has put the dialog. Returning TRUE keeps the enumeration going
// after a window that was passed over.
BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  if (GetParent(child) == reinterpret_cast<std::vector<HWND>*>(list)->front()) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  }
  return TRUE;
}

// The dialog sits at the front of the list only while CollectChild needs it for its comparison,
// and is taken out before the list is returned.
std::vector<HWND> ChildrenOf(HWND dialog) {
  std::vector<HWND> list{dialog};
  EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&list));
  list.erase(list.begin());
  return list;
}

TEST_F(AboutDialogTest, TemplateGivesACaptionWithoutCloseBoxAndOneDefaultOkButton) {
  HWND dialog = OpenDialog();
  EXPECT_EQ(TextOf(dialog), "Tessarine");
  const LONG style = GetWindowLongA(dialog, GWL_STYLE);
  // WS_CAPTION is two style bits together, WS_BORDER and WS_DLGFRAME. A mere nonzero test would
  // pass for a window that has a border but no caption.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(style & WS_SYSMENU, 0);

  std::vector<HWND> children = ChildrenOf(dialog);
  ASSERT_EQ(children.size(), 1u);
  HWND button = children[0];
  EXPECT_EQ(GetDlgCtrlID(button), IDOK);
  EXPECT_STRCASEEQ(ClassOf(button).c_str(), "Button");
  EXPECT_EQ(TextOf(button), "OK");
  // The button type is a number in the low style bits, not a flag, so it is masked out and
  // compared as a whole.
  EXPECT_EQ(GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

// The contrast rule: each paint's face colour, and whether the mark is white in that paint.
struct ContrastCase {
  // The two vectors run in parallel: markWhite[i] belongs to the paint over faces[i]. They must be
  // equally long, because the test's loop is bounded by faces alone.
  const char* name;
  std::vector<COLORREF> faces;
  std::vector<bool> markWhite;
};

// GoogleTest finds this overload through the argument's namespace and shows the case's name in its
// messages instead of the bytes of the struct.
void PrintTo(const ContrastCase& c, std::ostream* out) { *out << c.name; }

class ContrastRuleTest : public AboutDialogTest, public ::testing::WithParamInterface<ContrastCase> {};

// One dialog serves all paints of a case, so whatever colouring a paint leaves behind is carried
// into the next. That is what lets a sequence such as black, grey, black show a mark inverted once
// too often or not turned back.
TEST_P(ContrastRuleTest, EachPaintDrawsTheLogoOverTheFaceInTheRightColouring) {
  const ContrastCase& c = GetParam();
  HWND dialog = OpenDialog();
  for (size_t i = 0; i < c.faces.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "paint " << i + 1 << " over " << std::hex << c.faces[i]);
    // The dialog gets no message about the change. It can learn of the new face only by asking
    // GetSysColor again during the paint.
    AboutSystem.face = c.faces[i];
    std::vector<BlitRecord> blits = Paint(dialog);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].width, kLogoWidth);
    EXPECT_EQ(blits[0].height, kLogoHeight);
    EXPECT_EQ(blits[0].y, 7);
    EXPECT_EQ(blits[0].sourceX, 0);
    EXPECT_EQ(blits[0].sourceY, 0);
    EXPECT_EQ(blits[0].rop, static_cast<DWORD>(SRCCOPY));
    // FakeBitBlt leaves the pixels empty when the source is not an 8-bit DIB section. Asserting
    // the count first, 290 x 131 = 37990, separates that failure from wrong colours.
    ASSERT_EQ(blits[0].pixels.size(), static_cast<size_t>(kLogoWidth * kLogoHeight));
    EXPECT_TRUE(blits[0].pixels == ExpectedLogo(c.faces[i], c.markWhite[i]))
        << "the mark should be " << (c.markWhite[i] ? "white" : "black");
  }
}

const COLORREF kGrey = RGB(192, 192, 192);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kNearBlack = RGB(1, 1, 1);
// Faces that are black in one or two channels only: the rule looks at the whole colour.
const COLORREF kTeal = RGB(0, 128, 128);
const COLORREF kPurple = RGB(128, 0, 128);
const COLORREF kOlive = RGB(128, 128, 0);
// Red is the low byte of a COLORREF, so this is 0x010000: its low 16 bits are zero, and a
// comparison narrowed to a WORD would take it for black.
const COLORREF kBlueOne = RGB(0, 0, 1);

// Repeated faces matter as much as changes. With three black paints in a row, a mark inverted
// afresh at each paint would be white, black, white instead of white throughout. The names become
// part of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faces, ContrastRuleTest,
    ::testing::Values(
        ContrastCase{"GreyNeverInverts", {kGrey, kGrey, kGrey}, {false, false, false}},
        ContrastCase{"BlackInvertsOnceNotTwice", {kBlack, kBlack, kBlack}, {true, true, true}},
        ContrastCase{"BlackThenGreyTurnsBack", {kBlack, kGrey, kGrey}, {true, false, false}},
        ContrastCase{"RgbOneNeverInverts", {kNearBlack, kNearBlack}, {false, false}},
        ContrastCase{"BlackOneBlack", {kBlack, kNearBlack, kBlack}, {true, false, true}},
        ContrastCase{"OneChannelZeroNeverInverts", {kTeal, kPurple, kOlive, kBlueOne},
                     {false, false, false, false}},
        ContrastCase{"BlackThenOneChannelZeroTurnsBack",
                     {kBlack, kTeal, kBlack, kPurple, kBlack, kOlive, kBlack, kBlueOne},
                     {true, false, true, false, true, false, true, false}},
        ContrastCase{"LunaFace", {RGB(236, 233, 216)}, {false}},
        ContrastCase{"WhiteFace", {RGB(255, 255, 255)}, {false}}),
    [](const ::testing::TestParamInfo<ContrastCase>& p) { return std::string(p.param.name); });

// A yardstick independent of the image library: a few pixels of the stored logo, worked out by hand.
// Palette entry i of resources/logo.mbm is black with transparency t = 0x11 x i, so a pixel of entry
// i drawn over a face channel k is k x t / 255, rounded down; with the mark inverted to white over
// black it is 255 - t.
struct LogoPixel {
  // Position in the logo from its top left corner. For entry 1, t = 17: over a channel of 236 it
  // gives 236 x 17 / 255 = 15, over 216 it gives 14, and inverted over black 255 - 17 = 238.
  int x, y;
  COLORREF overGrey, overLuna, whiteOverBlack;
};
const COLORREF kLuna = RGB(236, 233, 216);
const LogoPixel kLogoPixels[] = {
    {0, 0, RGB(192, 192, 192), RGB(236, 233, 216), RGB(0, 0, 0)},        // entry 15, t 255: the face itself
    {11, 69, RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255)},            // entry 0, t 0: the mark
    {81, 68, RGB(12, 12, 12), RGB(15, 15, 14), RGB(238, 238, 238)},      // entry 1, t 17
    {160, 55, RGB(51, 51, 51), RGB(62, 62, 57), RGB(187, 187, 187)},     // entry 4, t 68
    {244, 91, RGB(64, 64, 64), RGB(78, 77, 72), RGB(170, 170, 170)},     // entry 5, t 85
    {237, 60, RGB(140, 140, 140), RGB(173, 170, 158), RGB(68, 68, 68)},  // entry 11, t 187
    {210, 61, RGB(179, 179, 179), RGB(220, 217, 201), RGB(17, 17, 17)},  // entry 14, t 238
};

TEST_F(AboutDialogTest, ChosenLogoPixelsHaveTheColoursWorkedOutByHand) {
  HWND dialog = OpenDialog();
  const struct {
    COLORREF face;
    // A pointer to member selects the column of kLogoPixels that goes with this face, so one loop
    // checks all three.
    COLORREF LogoPixel::*colour;
  } faces[] = {{kGrey, &LogoPixel::overGrey}, {kLuna, &LogoPixel::overLuna}, {kBlack, &LogoPixel::whiteOverBlack}};
  for (const auto& f : faces) {
    AboutSystem.face = f.face;
    std::vector<BlitRecord> blits = Paint(dialog);
    ASSERT_EQ(blits.size(), 1u);
    ASSERT_EQ(blits[0].pixels.size(), static_cast<size_t>(kLogoWidth * kLogoHeight));
    for (const LogoPixel& p : kLogoPixels) {
      // The recorded pixels run row by row from the top without padding, so pixel (11, 69) is at
      // 69 x 290 + 11 = 20021.
      EXPECT_EQ(blits[0].pixels[static_cast<size_t>(p.y) * kLogoWidth + p.x], p.*f.colour)
          << "pixel (" << p.x << ", " << p.y << ") over " << std::hex << f.face;
    }
  }
}

TEST_F(AboutDialogTest, LogoIsCentredByTruncatingDivisionSevenPixelsDown) {
  // The expected x is (client width - 290) / 2, truncated towards zero: 311 gives 21 / 2 = 10 and
  // 200 gives -90 / 2 = -45. Width 289 tells truncation from rounding down, since -1 / 2 must give
  // 0 and not -1.
  const struct { int clientWidth, x; } cases[] = {{311, 10}, {289, 0}, {290, 0}, {292, 1}, {400, 55}, {200, -45}};
  HWND dialog = OpenDialog();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "client width " << c.clientWidth);
    SetClientWidth(dialog, c.clientWidth);
    std::vector<BlitRecord> blits = Paint(dialog);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].x, c.x);
    EXPECT_EQ(blits[0].y, 7);
  }
}

TEST_F(AboutDialogTest, PaintsLeaveNoBitmapPaletteDeviceContextOrHeapBlockBehind) {
  HWND dialog = OpenDialog();
  const std::set<void*> logoBlocks = AboutSystem.liveBlocks;
  EXPECT_EQ(logoBlocks.size(), 2u) << "the loaded logo holds its palette and its pixels";
  // Grey, black, grey takes the mark through both changes of colouring, so a block left behind by
  // either of them would show up as well.
  for (COLORREF face : {kGrey, kBlack, kGrey}) {
    AboutSystem.face = face;
    ASSERT_EQ(Paint(dialog).size(), 1u);
    EXPECT_EQ(AboutSystem.dibSections, 1);
    // Paint clears only the blits, so this counter has to be reset by hand before the next round.
    AboutSystem.dibSections = 0;
    EXPECT_TRUE(AboutSystem.liveObjects.empty());
    EXPECT_EQ(AboutSystem.liveScreenDcs, 0);
    // Comparing the addresses, not just their number, also catches a paint that frees one of the
    // logo's blocks and keeps another in its place.
    EXPECT_EQ(AboutSystem.liveBlocks, logoBlocks);
  }
}

TEST_F(AboutDialogTest, EachLeftButtonReleaseOpensTheHomePageAndTheDialogStays) {
  const std::string page = ConfiguredHomePage();
  ASSERT_FALSE(page.empty());
  HWND dialog = OpenDialog();
  // The logo covers rows 7 to 137 of the client area. The second point lies above it and the third
  // below, so a click need not hit the picture.
  const POINT points[] = {{150, 60}, {2, 2}, {5, 180}};
  for (const POINT& p : points) SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  ASSERT_EQ(AboutSystem.shellCalls.size(), 3u);
  for (const ShellRecord& call : AboutSystem.shellCalls) {
    EXPECT_EQ(call.owner, dialog);
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, page) << "the address as configured, byte for byte";
    EXPECT_FALSE(call.hasParameters);
    EXPECT_FALSE(call.hasDirectory);
    EXPECT_EQ(call.show, SW_SHOW);
  }
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(Paint(dialog).size(), 1u) << "the logo is still there";

  SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 60));
  SendMessageA(dialog, WM_RBUTTONUP, 0, MAKELPARAM(150, 60));
  EXPECT_EQ(AboutSystem.shellCalls.size(), 3u) << "only the left button's release opens the page";
}

TEST_F(AboutDialogTest, WithoutTheLogoResourceAPaintDrawsNothing) {
  AboutSystem.hideLogo = true;
  HWND dialog = OpenDialog();
  for (COLORREF face : {kGrey, kBlack}) {
    AboutSystem.face = face;
    EXPECT_TRUE(Paint(dialog).empty());
  }
  EXPECT_EQ(AboutSystem.dibSections, 0);
  EXPECT_TRUE(AboutSystem.liveBlocks.empty());
  EXPECT_TRUE(AboutSystem.liveObjects.empty());
}

// The logo is read within its resource's length: a resource cut short loads nothing.
TEST_F(AboutDialogTest, ALogoResourceCutShortDrawsNothing) {
  // Only the reported length shrinks; the resource's bytes stay whole in memory. A loader that
  // ignored the length would therefore succeed, and the paint would give it away.
  const DWORD lengths[] = {1, 12, 58, 200, 2000};
  for (DWORD length : lengths) {
    SCOPED_TRACE(testing::Message() << "length " << length);
    AboutSystem.logoLength = length;
    HWND dialog = OpenDialog();
    EXPECT_TRUE(Paint(dialog).empty());
    EXPECT_TRUE(AboutSystem.liveBlocks.empty());
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    // Each round destroys its own window, because OpenDialog overwrites dialog_ and TearDown would
    // clean up only the last one.
    DestroyWindow(dialog);
  }
}

TEST_F(AboutDialogTest, ALogoResourceOneByteShortDrawsNothing) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC logo = FindResourceA(module, MAKEINTRESOURCEA(IDR_LOGO), RT_MBM);
  ASSERT_NE(logo, nullptr);
  // SetUp has left logoLength at 0, so this is still the true length. Together, length and length
  // - 1 pin the limit down to the byte.
  const DWORD length = SizeofResource(module, logo);
  AboutSystem.logoLength = length;
  HWND dialog = OpenDialog();
  EXPECT_EQ(Paint(dialog).size(), 1u) << "the whole resource loads";
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  DestroyWindow(dialog);

  AboutSystem.logoLength = length - 1;
  dialog = OpenDialog();
  EXPECT_TRUE(Paint(dialog).empty());
  EXPECT_TRUE(AboutSystem.liveBlocks.empty());
}

TEST_F(AboutDialogTest, AfterTheCloseAPaintDrawsNothingAndAFurtherCloseChangesNothing) {
  HWND dialog = OpenDialog();
  ASSERT_EQ(AboutSystem.liveBlocks.size(), 2u);
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(AboutSystem.liveBlocks.empty()) << "the close releases the logo";
  AboutSystem.blits.clear();
  // The procedure is called directly, so that it gets the message whatever state the close has
  // left the window in.
  AboutDialogProc(dialog, WM_PAINT, 0, 0);
  EXPECT_TRUE(AboutSystem.blits.empty());
  EXPECT_EQ(AboutSystem.dibSections, 0);
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(AboutSystem.liveBlocks.empty());
}

// Runs the dialog modally with DialogBoxParamA, as configure mode does, and ends it with ACTION
// once it has been painted.
struct ModalRun {
  // What ActOnDialog does to the dialog, once. The two counts below are copied just before it,
  // because the action ends the dialog and the logo's blocks are expected to go with it.
  std::function<void(HWND)> action;
  DWORD started = 0;
  bool acted = false;
  size_t blitsBeforeAction = 0;
  size_t blocksBeforeAction = 0;
};
// A timer callback receives no pointer of its own, so the run is passed here. It must be set
// before the timer starts and stay valid until KillTimer.
ModalRun* CurrentRun;

void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = FindWindowA("#32770", "Tessarine");
  if (!dialog) return;
  // The unsigned difference stays right when the tick count wraps. After 5 seconds without a paint
  // the action runs all the same, so the test fails on its blit count instead of waiting on.
  const bool late = GetTickCount() - CurrentRun->started > 5000;
  if (!CurrentRun->acted && (!AboutSystem.blits.empty() || late)) {
    // Set before the action runs, so that a timer message dispatched while it is under way cannot
    // start it a second time.
    CurrentRun->acted = true;
    CurrentRun->blitsBeforeAction = AboutSystem.blits.size();
    CurrentRun->blocksBeforeAction = AboutSystem.liveBlocks.size();
    CurrentRun->action(dialog);
  } else if (GetTickCount() - CurrentRun->started > 10000) {
    EndDialog(dialog, 99);  // the action did not end it
  }
}

struct CloseCase {
  const char* name;
  std::function<void(HWND)> action;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class ModalCloseTest : public AboutDialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ModalCloseTest, EndsWithOneAndReleasesTheLogo) {
  ModalRun run;
  run.action = GetParam().action;
  run.started = GetTickCount();
  CurrentRun = &run;
  // A timer without a window belongs to the thread, and its messages are dispatched by the
  // dialog's own modal loop. The requested id is ignored, so KillTimer needs the returned one.
  UINT_PTR timer = SetTimer(nullptr, 0, 20, ActOnDialog);
  INT_PTR result;
  {
    // Covers only the modal call. Its 20000 ms lie beyond the 10000 after which ActOnDialog ends
    // the dialog itself.
    Watchdog watchdog(std::string("the end of the about box's modal loop after ") + GetParam().name, 20000);
    result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), nullptr,
                             AboutDialogProc, 0);
  }
  KillTimer(nullptr, timer);
  CurrentRun = nullptr;

  // The forced ending yields 99 and a dialog that could not be created yields 0 or -1, so 1 can
  // come only from the dialog's own close.
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(run.acted);
  EXPECT_GE(run.blitsBeforeAction, 1u) << "the modal loop painted the logo";
  EXPECT_EQ(run.blocksBeforeAction, 2u) << "the logo was loaded while the dialog was up";
  EXPECT_TRUE(AboutSystem.liveBlocks.empty());
  EXPECT_TRUE(AboutSystem.liveObjects.empty());
  EXPECT_EQ(FindWindowA("#32770", "Tessarine"), nullptr);
}

// The keys are posted, not sent: the modal loop turns Enter and Escape into commands as it takes
// them from the queue, and a sent message would bypass that. Command 4321 belongs to no control of
// the template, whose only child is the OK button.
INSTANTIATE_TEST_SUITE_P(
    Ways, ModalCloseTest,
    ::testing::Values(
        CloseCase{"OkButton", [](HWND d) { SendMessageA(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }},
        CloseCase{"Enter", [](HWND d) { PostMessageA(d, WM_KEYDOWN, VK_RETURN, 0); }},
        CloseCase{"Escape", [](HWND d) { PostMessageA(d, WM_KEYDOWN, VK_ESCAPE, 0); }},
        CloseCase{"CloseMessage", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }},
        CloseCase{"AnyOtherCommand", [](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(4321, 7), 0); }}),
    [](const ::testing::TestParamInfo<CloseCase>& p) { return std::string(p.param.name); });

// The shipped program, not only the code linked here, holds the address as it was given.
TEST(HomePage, DormaluxScrCarriesTheConfiguredAddressByteForByte) {
  const std::string page = ConfiguredHomePage();
  ASSERT_FALSE(page.empty());
  const std::string path = TestFilePath("DORMALUX_SCR", DORMALUX_SCR);
  const std::string program = FileBytes(path);
  // FileBytes answers a missing file with an empty string, so the size check reports that with the
  // path before the search runs.
  ASSERT_GT(program.size(), 10000u) << path;
  // The terminating zero is part of the search, so an address that merely begins with the
  // configured one does not match.
  EXPECT_NE(program.find(page + '\0'), std::string::npos) << page;
}

TEST(PrepareAboutDialog, AnswersNonzero) { EXPECT_NE(PrepareAboutDialog(GetModuleHandleA(nullptr)), FALSE); }

}  // namespace
