// The run that lasts the count out. Windows refuses the request of the saver, whose token has no
// shutdown privilege (Containment.cpp), and the saver then writes "Hibernate() failed." under the
// count: that line shows when the request came. It runs only where the checker has read from the
// saver's own token that the privilege is gone.
#include "tests/kit/checker/Checker.h"

const char kCountdownEnd[] = "/s asks to hibernate when its count of 120 s has run out, not before";

namespace {

// The count shows 0 from 120 s after the window came, and the request follows a tick later.
const double kRequestSeconds = 120.0;
const double kLatestSeconds = 126.0;

}  // namespace

void CountdownEndRun() {
  SaverRun run;
  HWND window = nullptr;
  std::string problem = StartFullScreen(&run, &window, kCountdownLimitMs), seen;
  if (problem.empty() && run.privilege != kPrivilegeGone) {
    Finish(&run, kCountdownEnd,
           "not run: the checker could not confirm that the saver's token has no shutdown privilege (" +
               run.privilegeSeen + "), and without that its request could hibernate this computer",
           "");
    return;
  }
  const RECT area = LinesArea();
  Shot shot;
  double zeroAt = -1, refusedAt = -1, at = 0;
  while (problem.empty()) {
    Pause(250);
    at = (GetTickCount() - run.startedAt) / 1000.0;
    if (WaitSaverEnd(&run, 0)) {
      problem = "it ended with " + ExitCodeText(run.exitCode) + Format(" after %.1f s, before its count ran out", at);
      break;
    }
    if (!TakeShot(area, &shot)) {
      problem = Format("the screen could not be read back with BitBlt (error %lu)", GetLastError());
      break;
    }
    if (SecondLineShown(shot)) {
      refusedAt = at;
      break;
    }
    // A count started when the window came can be no lower than the seconds since the start.
    const int count = ShownCount(shot);
    if (count == -1 && at > 3) problem = Format("at %.1f s the corner shows no count", at);
    if (count >= 0 && count < kRequestSeconds - at - 1)
      problem = Format("at %.1f s the count shows %d, ahead of the time", at, count);
    if (count == 0 && zeroAt < 0) zeroAt = at;
    if (zeroAt >= 0 && at > zeroAt + 5) break;
    if (at > kLatestSeconds + 4) break;
  }
  SaveShot(shot, "countdown-end");
  if (problem.empty() && refusedAt >= 0) {
    if (refusedAt < kRequestSeconds)
      problem = Format("its request came at %.1f s, before the count of 120 s had run out: refused, it showed "
                       "\"Hibernate() failed.\" then (countdown-end.bmp)", refusedAt);
    else if (refusedAt > kLatestSeconds)
      problem = Format("its request came only at %.1f s, not at about 121 s (countdown-end.bmp)", refusedAt);
    else
      seen = Format("its request came at %.1f s, and the system refused it for the kit's token: the saver showed "
                    "\"Hibernate() failed.\" under the count (countdown-end.bmp)", refusedAt);
  } else if (problem.empty() && Checker.wine && zeroAt >= 0) {
    seen = Format("the count reached 0 at %.1f s and never ran ahead of the time; Wine grants the power request "
                  "(a stub), so no refusal shows here, only on Windows (countdown-end.bmp)", zeroAt);
  } else if (problem.empty()) {
    problem = Format("no \"Hibernate() failed.\" under the count by %.1f s%s: the saver made no request, or the "
                     "system granted it (countdown-end.bmp)", at,
                     zeroAt >= 0 ? Format(" (the count reached 0 at %.1f s)", zeroAt).c_str() : "");
  }
  Finish(&run, kCountdownEnd, problem, seen);
}
