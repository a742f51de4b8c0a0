// The exit codes of command lines that name no usable mode, read in full through launcher.exe (a
// shell would see only the low 8 bits). The switches that start a window are tested where the
// window is: FullScreenTest, SingleInstanceTest, PreviewTest.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tests/e2e/harness/Harness.h"

namespace {

constexpr uint32_t kNoMode = 0xFFFFFFFFu;  // -1

struct LineCase {
  const char* what;
  std::string tail;  // the bytes behind the quoted program name
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class ExitCodes : public ::testing::TestWithParam<LineCase> {};

TEST_P(ExitCodes, CommandLineWithoutAUsableModeExitsMinusOne) {
  const LineCase& c = GetParam();
  std::string line = "\"" + e2e::WindowsPath(e2e::ScrPath()) + "\"" + c.tail;
  EXPECT_EQ(e2e::RunSaverLine(line), kNoMode) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Tails, ExitCodes,
    ::testing::Values(
        LineCase{"an unknown switch", " /x"}, LineCase{"an unknown switch without a slash", " q"},
        LineCase{"a question mark", " /?"}, LineCase{"a digit", " /1"},
        LineCase{"a tab between the slash and the switch", " /\ts"},
        LineCase{"a tab after the program name, then an unknown switch", "\t/x"},
        LineCase{"a byte above 0x7F", " /\xE9"},
        LineCase{"a byte above 0x7F directly after the name", "\xFF"},
        LineCase{"the password switch outside the 9x family", " /a"},
        LineCase{"the password switch with a window number", " /A 123"},
        LineCase{"the password switch with a colon", " -a:123"},
        LineCase{"a preview without a number", " /p"}, LineCase{"a preview of window 0", " /p 0"},
        LineCase{"a preview of a window that does not exist", " /p 1"},
        LineCase{"the other preview letter, no such window", " /l 7"},
        LineCase{"a preview with a colon: the number reads as 0", " /p:123"},
        LineCase{"a preview of 2^32 + 1, which reads as window 1", " /p 4294967297"},
        LineCase{"a preview of a number with fifty digits", " -P   " + std::string(50, '9')},
        LineCase{"a preview with a sign before the number", " /p -5"},
        LineCase{"a very long unknown switch", " /" + std::string(10000, 'z')}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// Whatever the program name looks like, the tail starts behind it.
TEST(ExitCodesProgramName, UnquotedOrQuotedWithoutBlankBeforeTheSwitch) {
  std::string scr = e2e::WindowsPath(e2e::ScrPath());
  EXPECT_EQ(e2e::RunSaverLine("Dormalux.scr /x"), kNoMode);
  EXPECT_EQ(e2e::RunSaverLine("\"" + scr + "\"/x"), kNoMode);
  EXPECT_EQ(e2e::RunSaverLine("\"" + scr + "\"/p 0"), kNoMode);
}

}  // namespace
