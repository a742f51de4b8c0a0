// A program with no test at all: GoogleTest's summary reads "[  PASSED  ] 0 tests." and it exits
// with status 0.
