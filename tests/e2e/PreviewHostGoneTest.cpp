// A preview outlives no host: however the process that made its parent window goes (it destroys
// the window, it is ended, it is killed), the saver's process ends with 0 soon after.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "tests/e2e/harness/Harness.h"

namespace {

struct HostEnd {
  const char* name;
  const char* what;
  // Ends the host that owns the parent window; true when the host process has gone.
  std::function<bool(e2e::ParentWindow& parent, uint32_t hostPid)> end;
  int withinMs;  // how soon after the host has gone the saver must have ended
};

void PrintTo(const HostEnd& c, std::ostream* os) { *os << c.what; }

class PreviewHostGone : public ::testing::TestWithParam<HostEnd> {};

TEST_P(PreviewHostGone, EndsThePreviewWithZero) {
  const HostEnd& c = GetParam();
  e2e::ParentWindow parent(200, 150);
  ASSERT_NE(parent.hwnd(), 0u) << "probe could not make a parent window";
  e2e::WindowInfo host = e2e::DescribeWindow(parent.hwnd());
  ASSERT_TRUE(host.found);
  e2e::Background saver = e2e::Start({"/p", std::to_string(parent.hwnd())});
  e2e::WindowInfo preview = e2e::FindWindow(e2e::kSaverClass, e2e::kPreviewTitle, 20000, parent.hwnd());
  ASSERT_TRUE(preview.found) << "no preview window in the parent";
  ASSERT_NE(preview.pid, host.pid) << "the preview runs in a process of its own";
  ASSERT_TRUE(saver.Running());

  ASSERT_TRUE(c.end(parent, host.pid)) << c.what << ": the host did not go";
  EXPECT_TRUE(saver.Wait(c.withinMs)) << "the preview outlived a host that " << c.what;
  EXPECT_EQ(saver.ExitCode(), 0u) << c.what;
}

bool Destroyed(e2e::ParentWindow& parent, uint32_t) { return parent.Destroy(); }

// Through probe.exe, which calls TerminateProcess on the owner of the parent window.
bool Terminated(e2e::ParentWindow& parent, uint32_t) {
  e2e::KillWindowOwner("DormaluxProbeParent", "Probe parent");
  return e2e::WaitWindowGone(parent.hwnd(), 10000);
}

bool TaskKilled(e2e::ParentWindow& parent, uint32_t hostPid) {
  e2e::CommandResult killed = e2e::Run({"wine", "taskkill", "/f", "/pid", std::to_string(hostPid)});
  return killed.status == 0 && e2e::WaitWindowGone(parent.hwnd(), 10000);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PreviewHostGone,
    ::testing::Values(HostEnd{"ParentDestroyed", "destroys the parent window", Destroyed, 10000},
                      HostEnd{"HostTerminated", "is ended with TerminateProcess", Terminated, 2000},
                      HostEnd{"HostTaskKilled", "is ended with taskkill /f", TaskKilled, 2000}),
    [](const ::testing::TestParamInfo<HostEnd>& info) { return info.param.name; });

}  // namespace
