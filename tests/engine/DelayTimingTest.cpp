/*
 * Checks how tempo or free settings become a delay time and repeat count per channel. Settings go
 * through makeDelayTiming, which applies sync, limits and links in one call, while the tempo
 * arithmetic is also tested alone through syncedDelayMs.
 */
#include "engine/DelayTiming.h"

#include <gtest/gtest.h>

namespace
{
TimingSettings free (float leftMs, float leftRepeats)
{
    TimingSettings s;
    s.sync = false;
    s.timeMs = { leftMs, leftMs };
    s.repeats = { leftRepeats, leftRepeats };
    return s;
}
} // namespace

TEST (DelayTiming, SyncTable)
{
    // Division 4 is one beat and each step doubles or halves it: at 120 BPM, 500 ms becomes 31.25
    // at 0 and 2000 at 6. Timing 1 multiplies by 1.5 and 2 by two thirds. Zero tempo counts as 1
    // BPM, and indices past the end use the last entry.
    struct Case { double bpm; int division, timing; double ms; };
    const Case cases[] = {
        { 120, 4, 0, 500.0 }, { 120, 4, 1, 750.0 }, { 120, 4, 2, 1000.0 / 3.0 },
        { 120, 0, 0, 31.25 }, { 120, 6, 0, 2000.0 }, { 90, 3, 1, 500.0 },
        { 0, 4, 0, 60000.0 }, { 120, 99, 7, 2000.0 * 2.0 / 3.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (syncedDelayMs (c.bpm, c.division, c.timing), c.ms, 1.0e-9) << c.bpm << " " << c.division << " " << c.timing;
}

TEST (DelayTiming, ClampsAndTheTwentySecondCap)
{
    struct Case { TimingSettings settings; double delayMs; int repeats; };
    auto synced = [] (double bpm, int division, int timing, float repeats)
    {
        TimingSettings s;
        s.bpm = bpm;
        s.divisionIndex = { division, division };
        s.timingIndex = timing;
        s.repeats = { repeats, repeats };
        return s;
    };
    // The repeat cap is 20000 ms divided by the delay, rounded down: 20000 / 400 = 50, and 20000 /
    // 7000 = 2.86 gives 2.
    const Case cases[] = {
        { synced (30, 6, 1, 7), 8000.0, 2 },     // 12000 ms clamps to 8000, cap 2
        { free (250, 64), 250.0, 64 },
        { free (400, 64), 400.0, 50 },
        { synced (60000.0 / 7000.0 / 1.0 * 1.0, 4, 0, 5), 7000.0, 2 },
        { free (100, 2.5f), 100.0, 2 },          // halves go to even
        { free (100, 3.5f), 100.0, 4 },
        { free (100, 0.0f), 100.0, 1 },
        { free (0.2f, 7), 1.0, 7 },
    };
    for (const auto& c : cases)
    {
        const auto timing = makeDelayTiming (c.settings);
        EXPECT_NEAR (timing.left.delayMs, c.delayMs, 1.0e-6);
        EXPECT_EQ (timing.left.repeats, c.repeats) << c.delayMs;
    }
}

TEST (DelayTiming, LinksAreIndependent)
{
    auto s = free (300, 4);
    s.timeMs = { 300.0f, 120.0f };
    s.repeats = { 4.0f, 9.0f };

    // A linked right channel takes the left value and ignores its own 120 ms; the unlinked repeats
    // keep their 9.
    s.linkTime = true;
    s.linkRepeats = false;
    auto t = makeDelayTiming (s);
    EXPECT_EQ (t.right.delayMs, 300.0);
    EXPECT_EQ (t.right.repeats, 9);

    s.linkTime = false;
    s.linkRepeats = true;
    t = makeDelayTiming (s);
    EXPECT_EQ (t.right.delayMs, 120.0);
    EXPECT_EQ (t.right.repeats, 4);

    s.spreadIndex = 2;
    s.pingPong = true;
    t = makeDelayTiming (s);
    EXPECT_EQ (t.spreadMs, 20.0);
    EXPECT_TRUE (t.pingPong);
}
