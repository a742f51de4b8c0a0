// Reading Wine's relay trace of the saver: which system functions it called, in order, with
// Wine's tick count and their arguments as Wine prints them (a text argument in quotes), for the
// few functions of kernel32, user32 and gdi32 that a test asks Wine to trace.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness/Harness.h"

namespace e2e {

// Asks Wine to trace only these functions (for example "kernel32.SetSystemPowerState;user32.SetTimer")
// in the test's prefix; start the saver with TracedEnvironment() to see them.
inline bool TraceOnly(const std::string& functions) {
  return Run({"wine", "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
              "/d", functions, "/f"})
             .status == 0;
}

inline Environment TracedEnvironment() { return {{"WINEDEBUG", "+relay,+timestamp"}}; }

struct TracedCall {
  uint32_t tick;  // Wine's tick count, from the trace line's timestamp
  std::string function, arguments;
};

// The traced calls that the saver has made so far, in order.
inline std::vector<TracedCall> TracedCalls(Background& saver) {
  static const std::regex call(
      R"(^ *([0-9]+)\.([0-9]{3}):[0-9a-f]+:Call (?:KERNEL32|kernel32|USER32|user32|GDI32|gdi32)\.)"
      R"(([A-Za-z0-9]+)\((.*)\) ret=)");
  std::vector<TracedCall> calls;
  for (const auto& line : saver.ErrLines()) {
    std::smatch match;
    if (std::regex_search(line.text, match, call))
      calls.push_back({static_cast<uint32_t>(std::stoul(match[1]) * 1000 + std::stoul(match[2])),
                       match[3], match[4]});
  }
  return calls;
}

inline int Count(const std::vector<TracedCall>& calls, const std::string& function) {
  int n = 0;
  for (const TracedCall& c : calls) n += c.function == function ? 1 : 0;
  return n;
}

}  // namespace e2e
