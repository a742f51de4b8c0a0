// Dormalux.scr's resources, read back from the built file as the system's loader sees them.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "image/MbmImage.h"
#include "resources/ResourceIds.h"
#include "tests/support/TestFiles.h"

namespace {

// MAKELANGID puts the sublanguage above the ten bits of the primary language, so this is 1 << 10 |
// 0x15 = 0x0415.
const WORD kPolish = MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT);

std::string ScrPath() { return TestFilePath("DORMALUX_SCR", DORMALUX_SCR); }

// A file that cannot be opened gives the same empty result as an empty file. The logo test still
// fails then, because it has already required more than 12 bytes on the other side.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  unsigned char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(file);
  return bytes;
}

// A resource type or name: a number, or text for a named one.
std::string IdText(LPCSTR id) {
  // A numeric ID is carried in the pointer itself, so it must be told apart before anything reads
  // it as text. The quotes keep a resource named "5" distinct from number 5.
  return IS_INTRESOURCE(id) ? std::to_string(reinterpret_cast<ULONG_PTR>(id)) : std::string("\"") + id + "\"";
}

class ProgramResources : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Mapping the file as data lets its resources be read without running its code or loading what
    // it imports. One handle serves the whole suite.
    module_ = LoadLibraryExA(ScrPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() {
    // Teardown runs even when the load failed, so the handle may be null here.
    if (module_) FreeLibrary(module_);
  }
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use module_
  // without checking it.
  void SetUp() override { ASSERT_NE(module_, nullptr) << "cannot load " << ScrPath(); }

  // The bytes of the resource TYPE / NAME in Polish, empty when there is none.
  static std::vector<unsigned char> Bytes(LPCSTR type, LPCSTR name) {
    // FindResourceExA takes the type before the name, the reverse of FindResourceA.
    HRSRC found = FindResourceExA(module_, type, name, kPolish);
    if (!found) return {};
    const unsigned char* data = static_cast<const unsigned char*>(LockResource(LoadResource(module_, found)));
    return std::vector<unsigned char>(data, data + SizeofResource(module_, found));
  }

  static HMODULE module_;
};
HMODULE ProgramResources::module_ = nullptr;

// type -> name -> languages
typedef std::map<std::string, std::map<std::string, std::vector<WORD>>> Directory;

// The last argument is the address of the test's Directory, handed down unchanged through all
// three callbacks. A second language for the same resource is appended, so it shows up as a
// mismatch instead of being merged.
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR directory) {
  (*reinterpret_cast<Directory*>(directory))[IdText(type)][IdText(name)].push_back(language);
  return TRUE;
}
BOOL CALLBACK AddName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR directory) {
  // Passing on the inner result stops the outer enumeration when the inner one fails. The map is
  // then left short, which the comparison in the test reports.
  return EnumResourceLanguagesA(module, type, name, AddLanguage, directory);
}
BOOL CALLBACK AddType(HMODULE module, LPSTR type, LONG_PTR directory) {
  return EnumResourceNamesA(module, type, AddName, directory);
}

TEST_F(ProgramResources, HoldExactlyTheSixResourcesAllInPolish) {
  Directory directory;
  EnumResourceTypesA(module_, AddType, reinterpret_cast<LONG_PTR>(&directory));
  const std::vector<WORD> polish{kPolish};
  // The whole maps are compared, so an extra resource fails the test just as a lost one does.
  const Directory expected = {
      {"3", {{"1", polish}}},                              // RT_ICON
      {"5", {{"2003", polish}}},                           // RT_DIALOG
      {"6", {{"1", polish}}},                              // RT_STRING, block 1 holds strings 0 to 15
      {"14", {{"105", polish}}},                           // RT_GROUP_ICON
      {"24", {{"1", polish}}},                             // RT_MANIFEST
      {"\"MBM\"", {{"104", polish}}},
  };
  EXPECT_EQ(directory, expected);
}

// Reads the little-endian fields of a template in order.
class Reader {
public:
  // The reader keeps a reference, not a copy, so the vector must outlive it; a temporary must not
  // be passed.
  explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  bool Ok() const { return ok_; }
  size_t Offset() const { return at_; }
  DWORD Dword() { return Word() | static_cast<DWORD>(Word()) << 16; }
  WORD Word() {
    // A read past the end returns 0, leaves the position alone and clears ok_ for good. Callers
    // can therefore read a whole structure and check Ok() once at the end.
    if (at_ + 2 > bytes_.size()) {
      ok_ = false;
      return 0;
    }
    WORD w = static_cast<WORD>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return w;
  }
  short Short() { return static_cast<short>(Word()); }
  // A UTF-16 string up to its NUL, given back as 8-bit text when every unit is ASCII.
  std::string Text() {
    std::string s;
    // The NUL is consumed, leaving the position on the next field. Truncated text also ends the
    // loop, since a failed read returns 0.
    for (WORD w; (w = Word()) != 0 && ok_;) s += w < 0x80 ? static_cast<char>(w) : '?';
    return s;
  }
  // Rounds up to a multiple of 4 counted from the start of the bytes: 25 becomes 28, and 28 stays.
  void AlignDword() { at_ = (at_ + 3) & ~static_cast<size_t>(3); }

private:
  const std::vector<unsigned char>& bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// Each read moves the position, so the expectations must stay in the order of the template's
// fields; one left out shifts all that follow.
TEST_F(ProgramResources, DialogTemplateIsTheClassicOneFieldByField) {
  const std::vector<unsigned char> bytes = Bytes(RT_DIALOG, MAKEINTRESOURCEA(IDD_ABOUT));
  ASSERT_FALSE(bytes.empty());
  Reader r(bytes);
  EXPECT_EQ(r.Dword(), 0x80C000C0u) << "WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT";
  EXPECT_EQ(r.Dword(), 0u) << "extended style";
  EXPECT_EQ(r.Word(), 1) << "items";
  EXPECT_EQ(r.Short(), 25);
  EXPECT_EQ(r.Short(), 25);
  EXPECT_EQ(r.Short(), 207);
  EXPECT_EQ(r.Short(), 125);
  EXPECT_EQ(r.Word(), 0) << "no menu";
  EXPECT_EQ(r.Word(), 0) << "the system dialog class";
  EXPECT_EQ(r.Text(), "Tessarine");
  // The point size and typeface are present because the style has DS_SETFONT (0x40). Without that
  // bit, the first item would follow the title.
  EXPECT_EQ(r.Word(), 8) << "points";
  EXPECT_EQ(r.Text(), "MS Sans Serif");

  // Items start on a DWORD boundary. With these texts the header ends at 22 + 20 + 2 + 28 = 72,
  // already aligned, but a title of another length could need padding.
  r.AlignDword();
  EXPECT_EQ(r.Dword(), 0x50010001u) << "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON";
  EXPECT_EQ(r.Dword(), 0u) << "extended style";
  EXPECT_EQ(r.Short(), 150);
  EXPECT_EQ(r.Short(), 104);
  EXPECT_EQ(r.Short(), 50);
  EXPECT_EQ(r.Short(), 14);
  EXPECT_EQ(r.Word(), IDOK);
  // 0xFFFF says that the next word is a predefined class number and not the start of a class name.
  EXPECT_EQ(r.Word(), 0xFFFF);
  EXPECT_EQ(r.Word(), 0x0080) << "the button class";
  EXPECT_EQ(r.Text(), "OK");
  EXPECT_EQ(r.Word(), 0) << "no creation data";
  // Needed because a failed read gives 0, which would satisfy the expectations of 0 above.
  EXPECT_TRUE(r.Ok());
  // The item ends at 72 + 18 + 4 + 6 + 2 = 102, so sizes up to 105 pass.
  EXPECT_GE(r.Offset() + 3, bytes.size()) << "nothing follows the item but padding";
}

TEST_F(ProgramResources, StringOneIsTheDisplayNameAndTheRestOfItsBlockIsEmpty) {
  // Strings are stored in blocks of 16, numbered from 1: ID 1 lies in block 1 / 16 + 1 = 1. The
  // loop index equals the string ID because this is the first block.
  const std::vector<unsigned char> block = Bytes(RT_STRING, MAKEINTRESOURCEA(IDS_DISPLAY_NAME / 16 + 1));
  Reader r(block);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(testing::Message() << "string " << i);
    // An entry is a length and that many UTF-16 units, without a NUL; an absent string is a lone
    // zero length.
    const WORD length = r.Word();
    std::string text;
    for (WORD k = 0; k < length; ++k) text += static_cast<char>(r.Word());
    EXPECT_EQ(text, i == IDS_DISPLAY_NAME ? "Dormalux" : "");
    // Starting from "x" proves that LoadStringA itself empties the buffer for an absent string.
    char loaded[32] = "x";
    LoadStringA(module_, static_cast<UINT>(i), loaded, sizeof loaded);
    EXPECT_STREQ(loaded, i == IDS_DISPLAY_NAME ? "Dormalux" : "");
  }
  EXPECT_TRUE(r.Ok());
  // The 16 lengths and 8 characters take 32 + 16 = 48 bytes, with nothing after them.
  EXPECT_EQ(r.Offset(), block.size());
}

// The blank icon, built here from its description: 4-bit colour bits all 0 and a mask that makes
// every pixel transparent.
std::vector<unsigned char> BlankIcon() {
  // 40 bytes of header, 64 of palette, 16 x 16 / 2 = 128 of colour bits and 16 x 4 = 64 of mask
  // make 296.
  std::vector<unsigned char> icon(296, 0);
  BITMAPINFOHEADER header = {};
  header.biSize = 40;
  header.biWidth = 16;
  // An icon's height counts the colour rows and the mask rows together, so 16 pixels high is
  // written as 32.
  header.biHeight = 32;
  header.biPlanes = 1;
  header.biBitCount = 4;
  header.biCompression = BI_RGB;
  header.biSizeImage = 192;
  memcpy(icon.data(), &header, sizeof header);
  const unsigned char colours[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                        {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                        {128, 128, 128}, {255, 0, 0}, {0, 255, 0},     {255, 255, 0},
                                        {0, 0, 255},   {255, 0, 255}, {0, 255, 255},   {255, 255, 255}};
  for (int i = 0; i < 16; ++i) {
    // The table is in red, green, blue order, while RGBQUAD stores blue first.
    RGBQUAD q = {colours[i][2], colours[i][1], colours[i][0], 0};
    memcpy(&icon[40 + 4 * i], &q, 4);
  }
  for (int row = 0; row < 16; ++row) {
    // A mask row has 2 bytes of pixels, padded to 4. The rows start at offsets 232 to 292; the
    // padding stays 0.
    icon[40 + 64 + 128 + 4 * row] = 0xFF;
    icon[40 + 64 + 128 + 4 * row + 1] = 0xFF;
  }
  return icon;
}

TEST_F(ProgramResources, IconGroup105NamesTheBlankIconOne) {
  // The size field, 0x0128 = 296, and the icon number must agree with the RT_ICON resource checked
  // below.
  const unsigned char group[20] = {0, 0, 1, 0, 1, 0,              // reserved, type icon, one entry
                                   16, 16, 16, 0, 1, 0, 4, 0,     // 16 x 16, 16 colours, 1 plane, 4 bits
                                   0x28, 0x01, 0, 0, 1, 0};       // 296 bytes, icon 1
  EXPECT_EQ(Bytes(RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_PROGRAM)), std::vector<unsigned char>(group, group + 20));
  EXPECT_EQ(Bytes(RT_ICON, MAKEINTRESOURCEA(1)), BlankIcon());
}

TEST_F(ProgramResources, TheSaverWindowsIcon100IsAbsent) {
  EXPECT_EQ(FindResourceA(module_, MAKEINTRESOURCEA(100), RT_GROUP_ICON), nullptr);
  EXPECT_EQ(LoadIconA(module_, MAKEINTRESOURCEA(100)), nullptr);
}

// The manifest's tags in order: name, and its attributes in the order written.
struct Tag {
  // A leading '/' or '?' stays in the name, so closing tags and the declaration can be told from
  // opening tags.
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string textAfter;
};

// A plain scan, not an XML parser: it relies on double-quoted attribute values and on no '>'
// inside a tag.
std::vector<Tag> TagsOf(const std::string& xml) {
  std::vector<Tag> tags;
  size_t at = 0;
  while ((at = xml.find('<', at)) != std::string::npos) {
    const size_t end = xml.find('>', at);
    if (end == std::string::npos) break;
    std::string inside = xml.substr(at + 1, end - at - 1);
    Tag tag;
    size_t p = inside.find_first_of(" \t\r\n/?", inside[0] == '/' || inside[0] == '?' ? 1 : 0);
    tag.name = inside.substr(0, p);
    while (p != std::string::npos && p < inside.size()) {
      // The separators include '/' and '?', so the '?' that ends the declaration is skipped and
      // the loop finishes.
      const size_t nameStart = inside.find_first_not_of(" \t\r\n/?", p);
      if (nameStart == std::string::npos) break;
      const size_t equals = inside.find('=', nameStart);
      const size_t open = inside.find('"', equals);
      const size_t close = inside.find('"', open + 1);
      // The three searches can run before this check because a search from npos finds nothing and
      // open + 1 wraps to 0. No position is used until all are known to be found.
      if (equals == std::string::npos || open == std::string::npos || close == std::string::npos) break;
      tag.attributes.emplace_back(inside.substr(nameStart, equals - nameStart),
                                  inside.substr(open + 1, close - open - 1));
      p = close + 1;
    }
    const size_t next = xml.find('<', end);
    tag.textAfter = xml.substr(end + 1, (next == std::string::npos ? xml.size() : next) - end - 1);
    tags.push_back(tag);
    at = end + 1;
  }
  return tags;
}

TEST_F(ProgramResources, ManifestAsksForCommonControlsSixWithCrLfLinesAndNoFinalLineEnd) {
  const std::vector<unsigned char> bytes = Bytes(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
  ASSERT_FALSE(bytes.empty());
  const std::string xml(bytes.begin(), bytes.end());
  for (size_t i = 0; i < xml.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "byte " << i);
    ASSERT_LT(static_cast<unsigned char>(xml[i]), 0x80) << "plain ASCII, which is UTF-8 as it stands";
    if (xml[i] == '\r') {
      ASSERT_TRUE(i + 1 < xml.size() && xml[i + 1] == '\n') << "a CR without LF";
    }
    if (xml[i] == '\n') {
      ASSERT_TRUE(i > 0 && xml[i - 1] == '\r') << "a LF without CR";
    }
  }
  EXPECT_NE(xml.back(), '\n');
  EXPECT_EQ(xml.compare(xml.size() - 11, 11, "</assembly>"), 0);

  typedef std::vector<std::pair<std::string, std::string>> Attributes;
  const std::vector<Tag> tags = TagsOf(xml);
  const std::vector<std::pair<std::string, Attributes>> expected = {
      {"?xml", {{"version", "1.0"}, {"encoding", "UTF-8"}, {"standalone", "yes"}}},
      {"assembly", {{"xmlns", "urn:schemas-microsoft-com:asm.v1"}, {"manifestVersion", "1.0"}}},
      {"assemblyIdentity",
       {{"version", "1.0.0.0"}, {"processorArchitecture", "X86"}, {"name", "Dormalux"}, {"type", "win32"}}},
      {"description", {}},
      {"/description", {}},
      {"dependency", {}},
      {"dependentAssembly", {}},
      {"assemblyIdentity",
       {{"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", "X86"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"}}},
      {"/dependentAssembly", {}},
      {"/dependency", {}},
      {"/assembly", {}},
  };
  // Fatal, because the loop indexes both lists together and the check after it uses tags[3], the
  // opening description tag.
  ASSERT_EQ(tags.size(), expected.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "tag " << i << ": " << expected[i].first);
    EXPECT_EQ(tags[i].name, expected[i].first);
    EXPECT_EQ(tags[i].attributes, expected[i].second);
  }
  EXPECT_GT(tags[3].textAfter.size(), 10u) << "a product description";
}

TEST_F(ProgramResources, LogoIsTheCommittedKindTwoImageWithOpaqueBlackMarkOnATransparentField) {
  const std::vector<unsigned char> blob = Bytes(RT_MBM, MAKEINTRESOURCEA(IDR_LOGO));
  // Fatal, so that blob[10] below is within the data.
  ASSERT_GT(blob.size(), 12u);
  EXPECT_EQ(blob, ReadFile(TestFilePath("DORMALUX_LOGO_MBM", DORMALUX_LOGO_MBM)));
  EXPECT_EQ(blob[10], 2) << "kind";

  MbmImage logo;
  ASSERT_EQ(logo.Load(blob.data(), blob.size()), MbmOk);
  EXPECT_EQ(logo.width, 290);
  EXPECT_EQ(logo.height, 131);
  EXPECT_EQ(logo.bitsPerPixel, 8);
  ASSERT_NE(logo.palette, nullptr);
  // The fourth component is transparency, not alpha: 0 is opaque and 255 fully clear.
  const MbmColour opaqueBlack = {0, 0, 0, 0};
  EXPECT_EQ(logo.palette[0], opaqueBlack);

  // Every pixel is black at some opacity; the border rows and columns are all field.
  bool used[256] = {};
  // Rows follow one another without padding, so pixel (x, y) is at y * width + x, and 290 x 131 =
  // 37990 pixels are visited.
  for (int i = 0; i < logo.width * logo.height; ++i) used[logo.pixels[i]] = true;
  for (int i = 0; i < 256; ++i) {
    // Palette entries that no pixel uses may hold any colour.
    if (!used[i]) continue;
    SCOPED_TRACE(testing::Message() << "entry " << i);
    EXPECT_EQ(logo.palette[i].red | logo.palette[i].green | logo.palette[i].blue, 0);
  }
  EXPECT_TRUE(used[0]) << "the mark has opaque pixels";
  for (int x = 0; x < logo.width; ++x) {
    EXPECT_EQ(logo.palette[logo.pixels[x]].transparency, 255);
    // The bottom row starts at 130 x 290 = 37700.
    EXPECT_EQ(logo.palette[logo.pixels[(logo.height - 1) * logo.width + x]].transparency, 255);
  }
  for (int y = 0; y < logo.height; ++y) {
    EXPECT_EQ(logo.palette[logo.pixels[y * logo.width]].transparency, 255);
    EXPECT_EQ(logo.palette[logo.pixels[y * logo.width + logo.width - 1]].transparency, 255);
  }
}

}  // namespace
