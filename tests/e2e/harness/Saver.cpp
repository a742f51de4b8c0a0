// The saver, started through launcher.exe, and its exit code as the launcher reports it.
#include "tests/e2e/harness/Harness.h"

#include <regex>

namespace e2e {

namespace {

// Builds launcher.exe command lines, runs them under Wine and reads the saver's exit code from
// what the launcher prints. Start() leaves the launcher running, and Background::ExitCode() reads
// the code later; RunSaver() and RunSaverLine() wait and pass the result through ExitCodeIn().
// Text without a code gives nothing.
std::vector<std::string> LauncherCommand(const std::vector<std::string>& args) {
  return WineCommand(LauncherPath(), args);
}

std::vector<std::string> RunArgs(const std::vector<std::string>& tail) {
  std::vector<std::string> args = {"run"};
  args.insert(args.end(), tail.begin(), tail.end());
  return args;
}

// The launcher's last words: "exit code 0xXXXXXXXX (N)".
std::optional<uint32_t> ExitCodeIn(const std::string& out) {
  std::smatch match;
  // An exit status on Linux keeps only 8 bits, so the full 32-bit code is taken from the text.
  if (!std::regex_search(out, match, std::regex("exit code 0x([0-9A-F]{8})"))) return std::nullopt;
  return static_cast<uint32_t>(std::stoul(match[1].str(), nullptr, 16));
}

std::optional<uint32_t> ExitCodeIn(const CommandResult& result) {
  if (result.timedOut) return std::nullopt;
  return ExitCodeIn(result.out);
}

}  // namespace

std::optional<uint32_t> Background::ExitCode() {
  if (Running()) return std::nullopt;
  return ExitCodeIn(Out());
}

Background Start(const std::vector<std::string>& tail, const Environment& env) {
  return Background(LauncherCommand(RunArgs(tail)), env);
}

std::optional<uint32_t> RunSaver(const std::vector<std::string>& tail, int timeoutMs,
                                 const Environment& env) {
  return ExitCodeIn(Run(LauncherCommand(RunArgs(tail)), timeoutMs, env));
}

std::optional<uint32_t> RunSaverLine(const std::string& commandLine, int timeoutMs) {
  std::string hex;
  for (unsigned char c : commandLine) {
    // Two hex digits a byte, so quotes, spaces and bytes above 127 travel as plain letters and
    // digits: 'A' (0x41) gives "41".
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return ExitCodeIn(Run(LauncherCommand({"runline", hex}), timeoutMs));
}

}  // namespace e2e
