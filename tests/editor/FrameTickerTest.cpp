#include "editor/FrameTicker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Blanks every `periodMs` for `seconds`, with no blank in [gapFromMs, gapToMs): the ticks run in
// all, and the most any one blank ran.
struct Run
{
    std::int64_t ticks = 0;
    int mostAtOneBlank = 0;
};

Run blanks (double periodMs, double seconds, double gapFromMs = -1.0, double gapToMs = -1.0)
{
    Run run;
    std::int64_t given = 0;
    for (double t = 0.0; t < seconds * 1000.0; t += periodMs)
    {
        if (t >= gapFromMs && t < gapToMs)
            continue;
        const auto due = FrameTicker::ticksAtBlank (t, given);
        given = due.given;
        run.ticks += due.run;
        run.mostAtOneBlank = std::max (run.mostAtOneBlank, due.run);
    }
    return run;
}
} // namespace

// Whatever the display's rate, the window is brought up to date 60 times a second, never more
// than three times in one blank.
TEST (FrameTicker, SixtyTicksASecondAtAnyDisplayRate)
{
    for (const double hz : { 30.0, 59.94, 60.0, 75.0, 100.0, 144.0, 240.0 })
    {
        SCOPED_TRACE (hz);
        const auto run = blanks (1000.0 / hz, 10.0);
        EXPECT_NEAR ((double) run.ticks, 600.0, 2.0);
        EXPECT_LE (run.mostAtOneBlank, 3);
    }
}

// Blanks held back for half a second (a busy host, a window being dragged) are not made up in
// a burst of ticks when they come again.
TEST (FrameTicker, StallIsNotCaughtUp)
{
    const auto run = blanks (1000.0 / 60.0, 2.0, 500.0, 1000.0);
    EXPECT_LE (run.mostAtOneBlank, 3);
    EXPECT_NEAR ((double) run.ticks, 90.0, 3.0);
}
