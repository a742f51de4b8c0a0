// mbmtool as a user runs it: PNG in, MB out and back, descriptions, and its errors.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>

#include <algorithm>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "tests/image/MbmTestBlobs.h"

namespace {

// Runs mbmtool through the shell and judges it by exit status, captured output and the files it
// leaves. Each test gets its own temporary folder from the fixture, writes PNG or MB input there,
// calls Tool, and reads results back through Slurp or ReadPngRgb. Status 0 is success, 1 a file or
// picture that cannot be handled, and 2 a wrong command line. Where output is refused, Files shows
// that nothing partial stays behind, which works because Tool deletes its own capture files.
struct ToolRun {
  int status;
  std::string out, err;
};

class MbmTool : public testing::Test {
protected:
  std::string dir;

  void SetUp() override {
    // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/mbmtool-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // The arguments are pasted into a shell command, so characters special to the shell need quotes
  // from the caller, as '#102030' has below.
  ToolRun Tool(const std::string& arguments) const {
    const std::string out = Path("stdout"), err = Path("stderr");
    int status = system((std::string(MBMTOOL) + " " + arguments + " >" + out + " 2>" + err).c_str());
    // Both capture files are read before they are removed. A status of -1 means the command did
    // not end through a normal exit, which no test accepts.
    ToolRun run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    remove(out.c_str());
    remove(err.c_str());
    return run;
  }

  // A file that cannot be opened gives an empty string, not an error, so a missing output looks
  // like one without bytes.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  void WriteBytes(const std::string& name, const Bytes& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the tool starts.
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  }

  void WritePng(const std::string& name, int width, int height, const Bytes& rgba) const {
    ASSERT_TRUE(stbi_write_png(Path(name).c_str(), width, height, 4, rgba.data(), width * 4));
  }

  Bytes ReadPngRgb(const std::string& name, int* width, int* height) const {
    int channels;
    // The final 3 makes stb_image convert to RGB whatever the file holds; channels only receives
    // the file's own count.
    unsigned char* pixels = stbi_load(Path(name).c_str(), width, height, &channels, 3);
    if (!pixels) return {};
    Bytes rgb(pixels, pixels + 3 * *width * *height);
    stbi_image_free(pixels);
    return rgb;
  }

  // The names in the folder other than the ones given: nothing half-written stays behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
    // readdir gives no fixed order, and the tests compare with lists written in sorted order.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Transparencies in ascending order, from opaque 0x00 to clear 0xFF. PNG alpha runs the other way,
// so it is 255 less the level.
const unsigned char kLogoLevels[11] = {0x00, 0x48, 0x4A, 0x73, 0x74, 0x9C, 0xBD, 0xBF, 0xDE, 0xDF, 0xFF};

// A 290 x 131 black mark whose edge runs through the logo's 11 transparencies.
Bytes LogoPicture() {
  Bytes rgba(290 * 131 * 4, 0);
  for (int y = 0; y < 131; ++y) {
    for (int x = 0; x < 290; ++x) {
      const int dx = x - 145, dy = y - 65;
      const int d = dx * dx / 4 + dy * dy;  // an ellipse
      // Below 1200 the mark is opaque. The ten rings of 60 beyond it take levels 1 to 10: d = 1200
      // gives 1, d = 1799 gives 1 + 9 = 10, and from 1800 on the field stays at 10.
      int level = d < 1200 ? 0 : d < 1200 + 10 * 60 ? 1 + (d - 1200) / 60 : 10;
      rgba[4 * (y * 290 + x) + 3] = static_cast<unsigned char>(255 - kLogoLevels[level]);
    }
  }
  return rgba;
}

TEST_F(MbmTool, EncodesTheLogoAsKind2WithOpaqueBlackFirst) {
  WritePng("logo.png", 290, 131, LogoPicture());
  ToolRun encode = Tool("encode " + Path("logo.png") + " " + Path("logo.mbm"));
  ASSERT_EQ(encode.status, 0) << encode.err;
  Bytes blob = MakeBlob(0, 0, 0, 0);
  std::string bytes = Slurp(Path("logo.mbm"));
  // 12 header bytes and a two-byte palette count make 14, followed by 11 entries of four bytes.
  ASSERT_GE(bytes.size(), 14u + 44u);
  EXPECT_EQ(bytes.substr(0, 2), "MB");
  EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 2) << "kind";
  const int compression = static_cast<unsigned char>(bytes[11]);
  EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 11) << "palette count";
  for (int i = 0; i < 11; ++i) {
    // The picture's first pixel is clear, so entries in order of appearance would begin with 0xFF.
    // The expected order goes by transparency instead, opaque first.
    EXPECT_EQ(static_cast<unsigned char>(bytes[14 + 4 * i]), kLogoLevels[i]) << "entry " << i;
    EXPECT_EQ(bytes.substr(15 + 4 * i, 3), std::string(3, '\0')) << "entry " << i << " is black";
  }
  // The compression written is the smallest of the five.
  for (int c = 0; c <= 4; ++c) {
    const std::string out = Path("logo" + std::to_string(c) + ".mbm");
    ASSERT_EQ(Tool("encode " + Path("logo.png") + " " + out + " --compression " + std::to_string(c)).status, 0);
    EXPECT_LE(bytes.size(), Slurp(out).size()) << "compression " << c;
    // Naming the compression that the tool chose by itself must give the same bytes.
    if (c == compression) EXPECT_EQ(Slurp(out), bytes);
  }
  ToolRun info = Tool("info " + Path("logo.mbm"));
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("width: 290\nheight: 131\nkind: 2\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("palette: 11 entries listed of 256"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("result: 0 MbmOk"), std::string::npos) << info.out;
}

TEST_F(MbmTool, DecodesOverTheBackground) {
  WritePng("logo.png", 290, 131, LogoPicture());
  ASSERT_EQ(Tool("encode " + Path("logo.png") + " " + Path("logo.mbm")).status, 0);
  ToolRun decode = Tool("decode " + Path("logo.mbm") + " " + Path("grey.png") + " --background C0C0C0");
  ASSERT_EQ(decode.status, 0) << decode.err;
  int width = 0, height = 0;
  Bytes rgb = ReadPngRgb("grey.png", &width, &height);
  ASSERT_EQ(width, 290);
  ASSERT_EQ(height, 131);
  // rgb is captured by reference, so after each later ReadPngRgb the same lambda reads the new
  // picture.
  auto at = [&](int x, int y) { return Bytes(&rgb[3 * (y * 290 + x)], &rgb[3 * (y * 290 + x)] + 3); };
  EXPECT_EQ(at(145, 65), Bytes({0, 0, 0})) << "the mark";
  EXPECT_EQ(at(0, 0), Bytes({192, 192, 192})) << "the field";
  // Somewhere on the edge lies level 1 (transparency 0x48): black over 192 gives 54.
  bool edge = false;
  for (size_t i = 0; i < rgb.size(); i += 3) edge = edge || (rgb[i] == 54 && rgb[i + 1] == 54 && rgb[i + 2] == 54);
  EXPECT_TRUE(edge);

  ASSERT_EQ(Tool("decode " + Path("logo.mbm") + " " + Path("white.png")).status, 0);
  rgb = ReadPngRgb("white.png", &width, &height);
  EXPECT_EQ(at(0, 0), Bytes({255, 255, 255})) << "white by default";
  ASSERT_EQ(Tool("decode " + Path("logo.mbm") + " " + Path("tinted.png") + " --background '#102030'").status, 0);
  rgb = ReadPngRgb("tinted.png", &width, &height);
  EXPECT_EQ(at(0, 0), Bytes({0x10, 0x20, 0x30}));
}

// Two colours go into kind 0 and three into kind 2, transparent or not. 300 are more than a
// palette of 256 holds, so the choice falls to 24 bits when all are opaque and to 32 when they are
// not. The 300 stay distinct because green rises to 1 when red wraps at 256.
TEST_F(MbmTool, PicksTheKindThatHoldsThePictureExactly) {
  struct Case {
    const char* name;
    int width, height;
    Bytes rgba;
    int kind;
  } cases[] = {
      {"two colours", 3, 1, {0, 0, 0, 255, 255, 0, 0, 128, 0, 0, 0, 255}, 0},
      {"three colours", 3, 1, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 200}, 2},
      {"opaque, many colours", 300, 1, [] { Bytes p; for (int i = 0; i < 300; ++i) p.insert(p.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i / 256), 9, 255}); return p; }(), 4},
      {"transparent, many colours", 300, 1, [] { Bytes p; for (int i = 0; i < 300; ++i) p.insert(p.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i / 256), 9, 7}); return p; }(), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePng("in.png", c.width, c.height, c.rgba);
    ASSERT_EQ(Tool("encode " + Path("in.png") + " " + Path("out.mbm")).status, 0);
    std::string blob = Slurp(Path("out.mbm"));
    ASSERT_GE(blob.size(), 12u);
    EXPECT_EQ(blob[10], c.kind);
    // Over black, the decoded picture is the original composited with integer arithmetic.
    ASSERT_EQ(Tool("decode " + Path("out.mbm") + " " + Path("back.png") + " --background 000000").status, 0);
    int width, height;
    Bytes rgb = ReadPngRgb("back.png", &width, &height);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * c.width * c.height));
    for (int i = 0; i < c.width * c.height; ++i) {
      // The division cuts down: channel 7 at alpha 200 gives 1400 / 255 = 5.
      for (int k = 0; k < 3; ++k) ASSERT_EQ(rgb[3 * i + k], c.rgba[4 * i + k] * c.rgba[4 * i + 3] / 255) << i;
    }
  }
}

// Opaque black and white is a picture that each of the six kinds can hold, and nine pixels make a
// 1-bit row one bit longer than a byte.
TEST_F(MbmTool, ForcedKindsAndCompressions) {
  WritePng("bw.png", 9, 1, {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                            0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255});
  for (int kind : {0, 1, 2, 3, 4, 5}) {
    ToolRun run = Tool("encode " + Path("bw.png") + " " + Path("bw.mbm") + " --kind " + std::to_string(kind));
    ASSERT_EQ(run.status, 0) << kind << ": " << run.err;
    ASSERT_EQ(Slurp(Path("bw.mbm"))[10], kind);
    ASSERT_EQ(Tool("decode " + Path("bw.mbm") + " " + Path("bw-back.png")).status, 0);
    int width, height;
    Bytes rgb = ReadPngRgb("bw-back.png", &width, &height);
    ASSERT_EQ(width, 9);
    // Bytes 3 and 6 are the red of pixel 1, which is white, and of pixel 2, which is black.
    EXPECT_EQ(rgb[3], 255) << kind;
    EXPECT_EQ(rgb[6], 0) << kind;
  }
  WritePng("colour.png", 2, 1, {10, 20, 30, 255, 40, 50, 60, 100});
  struct Refusal {
    const char* arguments;
    const char* cause;
  } refusals[] = {
      {"--kind 1", "kind 1 holds only opaque black and white"},
      {"--kind 3", "kind 3 holds only opaque greys"},
      {"--kind 4", "kind 4 is opaque"},
  };
  for (const Refusal& r : refusals) {
    ToolRun run = Tool("encode " + Path("colour.png") + " " + Path("refused.mbm") + " " + r.arguments);
    // Status 1 says that the picture does not fit the kind asked for. The usage case further down
    // gets 2, because kind 0 has no compression 2 for any picture.
    EXPECT_EQ(run.status, 1) << r.arguments;
    EXPECT_NE(run.err.find(Path("colour.png") + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(r.cause), std::string::npos) << run.err;
  }
  // A lone 0xFF index has no token in scheme 2; FF xx alone none in the 32-bit escapes.
  Bytes many;
  for (int i = 0; i < 256; ++i) many.insert(many.end(), {static_cast<unsigned char>(i), 0, 0, 255});
  WritePng("many.png", 256, 1, many);
  // The last pixel is a single index 0xFF, which scheme 2 reads as the start of a run of at least
  // four. The message has to name that pixel by column and row.
  ToolRun lone = Tool("encode " + Path("many.png") + " " + Path("lone.mbm") + " --kind 2 --compression 2");
  EXPECT_EQ(lone.status, 1);
  EXPECT_NE(lone.err.find("pixel 255, 0"), std::string::npos) << lone.err;
  ToolRun usage = Tool("encode " + Path("many.png") + " " + Path("lone.mbm") + " --kind 0 --compression 2");
  EXPECT_EQ(usage.status, 2);
  // Neither refused.mbm nor lone.mbm is in the list, so a refused encode leaves no output.
  EXPECT_EQ(Files(), std::vector<std::string>({"bw-back.png", "bw.mbm", "bw.png", "colour.png", "many.png"}));
}

// The description with its result line goes to stdout even when the blob is refused; stderr then
// has exactly one line, which begins with the names of the tool and the file.
TEST_F(MbmTool, DescribesTheFormatsExampleBlobs) {
  struct Case {
    Bytes blob;
    const char* result;
    int status;
  } cases[] = {
      {MakeBlob(10, 2, 1, 1, {{0x13, 0x12}}), "result: 0 MbmOk", 0},
      {MakeBlob(300, 1, 2, 4, {{0x01, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFE, 0x28, 0x00, 0x00}}), "result: 0 MbmOk", 0},
      {MakeBlob(2, 1, 3, 1, {{0x02, 0x07}}), "result: 6 MbmBadStream", 1},
      {MakeBlob(-1, 1, 2, 0), "result: 2 MbmBadSize", 1},
      {MakeBlob(1, 1, 6, 0), "result: 3 MbmBadKind", 1},
      {MakeBlob(1, 1, 5, 3), "result: 4 MbmBadCompression", 1},
      {{'m', 'b', 0, 0}, "result: 1 MbmBadMagic", 1},
  };
  for (const Case& c : cases) {
    WriteBytes("blob.mbm", c.blob);
    ToolRun run = Tool("info " + Path("blob.mbm"));
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.out.find(c.result), std::string::npos) << run.out;
    if (c.status) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.err.rfind("mbmtool: " + Path("blob.mbm") + ": ", 0), 0u) << run.err;
    }
  }
}

TEST_F(MbmTool, BadInputIsOneLineAndLeavesNoFileBehind) {
  WriteBytes("not.png", {'h', 'e', 'l', 'l', 'o'});
  // A complete eight-byte PNG signature with a chunk cut off after it, so it is taken for a PNG
  // and fails only while being read, unlike not.png.
  WriteBytes("cut.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0});
  // The palette count promises one entry of four bytes, and only two follow.
  WriteBytes("cut.mbm", MakeBlob(300, 1, 2, 4, {{0x01, 0x00, 0x00, 0xFF}}));
  // Stands for an older output: two failing decodes below name it as their target and must not
  // truncate it.
  WriteBytes("kept.png", {'o', 'l', 'd'});
  WritePng("good.png", 1, 1, {1, 2, 3, 255});
  struct Case {
    std::string arguments, file, cause;
  } cases[] = {
      {"encode " + Path("missing.png") + " " + Path("x.mbm"), Path("missing.png"), "No such file"},
      {"encode " + Path("not.png") + " " + Path("x.mbm"), Path("not.png"), "not a PNG file"},
      {"encode " + Path("cut.png") + " " + Path("x.mbm"), Path("cut.png"), "cannot read the PNG"},
      {"encode " + Path("good.png") + " " + Path("no/such/dir/x.mbm"), Path("no/such/dir/x.mbm"), "cannot create"},
      {"decode " + Path("cut.mbm") + " " + Path("kept.png"), Path("cut.mbm"), "MbmBadStream"},
      {"decode " + Path("good.png") + " " + Path("kept.png"), Path("good.png"), "MbmBadMagic"},
      {"info " + Path("missing.mbm"), Path("missing.mbm"), "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("mbmtool: " + c.file + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(Slurp(Path("kept.png")), "old") << "a failed decode leaves the old file alone";
  EXPECT_EQ(Files(), std::vector<std::string>({"cut.mbm", "cut.png", "good.png", "kept.png", "not.png"}));
  EXPECT_EQ(Tool("frobnicate").status, 2);
  EXPECT_EQ(Tool("").status, 2);
}

// Kind 1 in compression 1, WIDTH x HEIGHT, all zeros: as many runs of 128 as cover the picture.
Bytes BlankMonoPicture(int width, int height) {
  // Rounded up to whole tokens: 5592406 pixels need 43,691. 0xFE codes 128 zeros, and zeros may
  // run past the last pixel, so the final token needs no exact length.
  const long long runs = (static_cast<long long>(width) * height + 127) / 128;
  Bytes blob = MakeBlob(width, height, 1, 1);
  blob.insert(blob.end(), static_cast<size_t>(runs), 0xFE);
  return blob;
}

// Pictures that load but that the PNG writer cannot hold: one line, exit 1, no file, while info
// still reports that they load.
TEST_F(MbmTool, PicturesTooLargeForPngAreRefusedInOneLine) {
  // At three bytes per RGB pixel the first row is 2147483649 bytes, more than a signed 32-bit size
  // holds, and 47000 x 30461 comes to 4295001000, above 2^32. The last case is the near miss: the
  // next test decodes a row one pixel shorter.
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {
      {"a row longer than the writer takes", 715827883, 1},
      {"more rows than the writer takes", 47000, 30461},
      {"one pixel wider than the widest row", 5592406, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("large.mbm", BlankMonoPicture(c.width, c.height));
    ToolRun info = Tool("info " + Path("large.mbm"));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("result: 0 MbmOk"), std::string::npos) << info.out;
    ToolRun decode = Tool("decode " + Path("large.mbm") + " " + Path("large.png"));
    EXPECT_EQ(decode.status, 1);
    EXPECT_EQ(decode.err.rfind("mbmtool: " + Path("large.mbm") + ": ", 0), 0u) << decode.err;
    EXPECT_NE(decode.err.find("too large for PNG output"), std::string::npos) << decode.err;
    EXPECT_EQ(std::count(decode.err.begin(), decode.err.end(), '\n'), 1) << decode.err;
    EXPECT_EQ(Files(), std::vector<std::string>({"large.mbm"}));
  }
}

TEST_F(MbmTool, TheWidestRowThePngWriterTakesDecodes) {
  // 5592405 pixels of three bytes are 16777215 bytes, one below 2^24.
  const int width = 5592405;
  WriteBytes("wide.mbm", BlankMonoPicture(width, 1));
  ToolRun decode = Tool("decode " + Path("wide.mbm") + " " + Path("wide.png") + " --background 102030");
  ASSERT_EQ(decode.status, 0) << decode.err;
  int w = 0, h = 0;
  Bytes rgb = ReadPngRgb("wide.png", &w, &h);
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, 1);
  // Without a palette a 0 bit draws the background's complement.
  for (size_t i = 0; i < rgb.size(); i += 3) ASSERT_EQ(Bytes(&rgb[i], &rgb[i] + 3), Bytes({0xEF, 0xDF, 0xCF})) << i;
}

// A file without bytes counts as one with the wrong magic and not as missing input, so the result
// is MbmBadMagic rather than MbmNoInput.
TEST_F(MbmTool, AnEmptyFileIsNotAnMbBlob) {
  WriteBytes("empty.mbm", {});
  ToolRun info = Tool("info " + Path("empty.mbm"));
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.out.find("result: 1 MbmBadMagic"), std::string::npos) << info.out;
  ToolRun decode = Tool("decode " + Path("empty.mbm") + " " + Path("empty.png"));
  EXPECT_EQ(decode.status, 1);
  // Compared in full, so the wording, the quotes and the single line break are all part of what
  // the tool must keep.
  EXPECT_EQ(decode.err, "mbmtool: " + Path("empty.mbm") + ": not an MB blob (it does not begin with \"MB\") (MbmBadMagic)\n");
  EXPECT_EQ(Files(), std::vector<std::string>({"empty.mbm"}));
}

}  // namespace
