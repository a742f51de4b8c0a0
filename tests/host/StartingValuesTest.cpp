// The starting values that the program ships with, as the loader sets up the two process-wide
// records, before any test, fixture or reset has touched them: each field against its number.
#include <gtest/gtest.h>

#include "countdown/Countdown.h"
#include "host/SaverState.h"

namespace {

// Copied while the test program starts, before main.
const SaverStateRecord loadedSaverState = SaverState;
const CountdownStateRecord loadedCountdownState = CountdownState;

// A field added to a record gets its starting value checked here too.
static_assert(sizeof(SaverStateRecord) == 104, "check the new field's starting value below");
static_assert(sizeof(CountdownStateRecord) == 16, "check the new field's starting value below");

TEST(StartingValues, SaverStateAsLoaded) {
  const SaverStateRecord& s = loadedSaverState;
  EXPECT_EQ(s.instance, nullptr);
  EXPECT_EQ(s.isWin9x, 0);
  EXPECT_EQ(s.saverWindow, nullptr);
  EXPECT_EQ(s.isPreview, 0);
  EXPECT_EQ(s.isClosing, 0);
  EXPECT_EQ(s.isVerifying, 0);
  EXPECT_EQ(s.isQuitPosted, 0);
  EXPECT_EQ(s.isPlacing, 0);
  EXPECT_EQ(s.isEnding, 0);
  EXPECT_EQ(s.passwordModule, nullptr);
  EXPECT_EQ(s.verifyPassword, nullptr);
  EXPECT_EQ(s.autoplayMessage, 0u);
  EXPECT_EQ(s.imeModule, nullptr);
  EXPECT_EQ(s.associateContext, nullptr);
  EXPECT_EQ(s.savedInputContext, nullptr);
  EXPECT_EQ(s.lastCursor.x, 0);
  EXPECT_EQ(s.lastCursor.y, 0);
  EXPECT_EQ(s.screen.left, 0);
  EXPECT_EQ(s.screen.top, 0);
  EXPECT_EQ(s.screen.right, 0);
  EXPECT_EQ(s.screen.bottom, 0);
  EXPECT_EQ(s.regionProbe, nullptr);
  EXPECT_EQ(s.isDisplayChanged, 0);
  EXPECT_EQ(s.displayChangeTick, 0u);
  EXPECT_EQ(s.mouseThreshold, 4u);
  EXPECT_EQ(s.lastVerifyTick, 0xFFFFFFFFu);
}

TEST(StartingValues, CountdownStateAsLoaded) {
  const CountdownStateRecord& c = loadedCountdownState;
  EXPECT_EQ(c.secondsLeft, 120);
  EXPECT_TRUE(c.hibernateArmed);
  EXPECT_EQ(c.hibernateFailed, 0);
  EXPECT_EQ(c.timerId, 0u);
}

}  // namespace
