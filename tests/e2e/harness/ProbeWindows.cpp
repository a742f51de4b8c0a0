// The windows that probe.exe sees.
#include "tests/e2e/harness/Harness.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace e2e {

namespace {

// Asks probe.exe, run under Wine, about windows and turns its printed answers into WindowInfo.
// Each query is a child process of its own: Probe() runs it to its end and strips the carriage
// returns, and FindWindow() and DescribeWindow() hand the text to ParseWindow() when the exit
// status is 0. ParentWindow instead keeps one probe.exe running in the background, learns the
// window's handle from its output, and closes that window through a second probe.exe.
std::vector<std::string> ProbeCommand(const std::vector<std::string>& args) {
  return WineCommand(ProbePath(), args);
}

WindowInfo ParseWindow(const std::string& text) {
  WindowInfo info;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    // Only the first space splits the line, so a title keeps its own spaces: "title Screen Saver"
    // gives the key title and the value "Screen Saver".
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    std::istringstream in(value);
    // Base 0 lets the prefix decide, so 0x10 is read as 16; std::stoul throws on a value without
    // digits.
    auto number = [&] { return static_cast<uint32_t>(std::stoul(value, nullptr, 0)); };
    if (key == "hwnd")
      info.found = true, info.hwnd = number();
    else if (key == "class")
      info.className = value;
    else if (key == "title")
      info.title = value;
    else if (key == "pid")
      info.pid = number();
    else if (key == "rect")
      in >> info.left >> info.top >> info.right >> info.bottom;
    else if (key == "client")
      in >> info.clientWidth >> info.clientHeight;
    else if (key == "style")
      info.style = number();
    else if (key == "exstyle")
      info.exStyle = number();
    else if (key == "topmost")
      info.topmost = value == "1";
    else if (key == "visible")
      info.visible = value == "1";
    else if (key == "parent")
      info.parent = number();
    else if (key == "owner")
      info.owner = number();
    else if (key == "foreground")
      info.foreground = value == "1";
    else if (key == "screen")
      in >> info.screenWidth >> info.screenHeight;
    else if (key == "tick")
      info.tick = number();
    else if (key == "region")
      in >> info.region;
    else if (key == "above")
      for (uint32_t hwnd; in >> hwnd;) info.above.push_back(hwnd);
  }
  info.seen = std::chrono::steady_clock::now();
  return info;
}

}  // namespace

// Wine's console turns each line end into CR LF.
static std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

CommandResult Probe(const std::vector<std::string>& args, int timeoutMs, const Environment& env) {
  CommandResult result = Run(ProbeCommand(args), timeoutMs, env);
  result.out = WithoutCarriageReturns(result.out);
  return result;
}

WindowInfo FindWindow(const std::string& className, const std::string& title, int timeoutMs,
                      uint32_t parent) {
  // The probe does the waiting. The 30 s on top leave time for Wine to start, so that Run() does
  // not kill a probe still searching within its own limit.
  CommandResult result =
      Probe({"find", className, title, std::to_string(timeoutMs), std::to_string(parent)},
            timeoutMs + 30000);
  return result.status == 0 ? ParseWindow(result.out) : WindowInfo{};
}

WindowInfo DescribeWindow(uint32_t hwnd) {
  CommandResult result = Probe({"describe", std::to_string(hwnd)});
  return result.status == 0 ? ParseWindow(result.out) : WindowInfo{};
}

bool WaitWindowGone(uint32_t hwnd, int timeoutMs) {
  return Probe({"gone", std::to_string(hwnd), std::to_string(timeoutMs)}, timeoutMs + 30000)
             .status == 0;
}

void KillWindowOwner(const std::string& className, const std::string& title) {
  Probe({"kill", className, title});
}

static std::vector<std::string> ParentArguments(int width, int height, bool foreground) {
  std::vector<std::string> args = {"parent", std::to_string(width), std::to_string(height)};
  if (foreground) args.push_back("foreground");
  return args;
}

ParentWindow::ParentWindow(int width, int height, bool foreground)
    : probe_(ProbeCommand(ParentArguments(width, height, foreground))) {
  std::smatch match;
  WaitUntil(
      [&] {
        std::string out = probe_.Out();
        // The line end must be there, since a read can stop inside the number; a probe that has
        // ended stops the wait early.
        return std::regex_search(out, match, std::regex("hwnd ([0-9]+)\r?\n")) || !probe_.Running();
      },
      20000);
  // The match above points into a string that died with the lambda call, so the search is made
  // again on one that lives. Without a match hwnd_ stays 0.
  std::string out = probe_.Out();
  if (std::regex_search(out, match, std::regex("hwnd ([0-9]+)\r?\n")))
    hwnd_ = static_cast<uint32_t>(std::stoul(match[1].str()));
}

ParentWindow::~ParentWindow() {
  if (hwnd_ && probe_.Running()) Destroy();
}

bool ParentWindow::Destroy() {
  Probe({"close", std::to_string(hwnd_)});
  return probe_.Wait(10000);
}

}  // namespace e2e
