/*
 * Checks how buildTaps turns the delay time and repeat count of each side into one flat list of
 * taps with level, pitch, channel, time and a link to the tap before. Each test fills a
 * DelayTiming, passes raw curve pointers, or null for curves it does not use, and compares the
 * list entry by entry. Without ping-pong the left side's taps come first and then the right's,
 * each side a chain of its own; with it, one chain alternates between the channels.
 */
#include "engine/DelayTiming.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Dividing by 127 and not 128 makes the last point exactly `to`.
std::array<float, 128> linearCurve (float from, float to)
{
    std::array<float, 128> curve {};
    for (int i = 0; i < 128; ++i)
        curve[(size_t) i] = from + (to - from) * (float) i / 127.0f;
    return curve;
}

// The other fields keep their defaults, and the tests rely on stereo being on and ping-pong off.
DelayTiming timing (double leftMs, int leftRepeats, double rightMs, int rightRepeats)
{
    DelayTiming t;
    t.left = { leftMs, leftRepeats };
    t.right = { rightMs, rightRepeats };
    return t;
}

// With delays of 300 and 100 ms, two left steps and one right step give 2 x 300 + 100 = 700 ms,
// plus the spread.
double totalMs (const DelayTiming& t, const RepeatTap& tap)
{
    return tap.leftSteps * t.left.delayMs + tap.rightSteps * t.right.delayMs + tap.spreadOffsetMs;
}
} // namespace

TEST (BuildTaps, LevelsComeFromTheCurve)
{
    const auto falling = linearCurve (1.0f, 0.0f);
    auto t = timing (100, 3, 100, 1);
    const auto taps = t.buildTaps (falling.data(), nullptr, nullptr, nullptr, false);

    // An ASSERT, since the checks below index up to tap 3.
    ASSERT_EQ (taps.count, 4);
    EXPECT_FLOAT_EQ (taps.taps[0].level, 1.0f);
    // The middle of three repeats falls at point 63.5, between 0.50394 and 0.49606, so 0.5 only
    // comes out if the curve is read between its points.
    EXPECT_NEAR (taps.taps[1].level, 0.5f, 1.0e-6);
    EXPECT_NEAR (taps.taps[2].level, 0.0f, 1.0e-6);
    // A single repeat sits at curve point 0, whatever the rest of the curve.
    EXPECT_FLOAT_EQ (taps.taps[3].level, 1.0f);
    EXPECT_EQ (taps.taps[3].outChannel, 1);
    // Tap 3 is the right side's first, so it starts a chain with no tap before it. Tap 2 is the
    // left side's third: it follows tap 1, and segments count from 0.
    EXPECT_EQ (taps.taps[3].previous, -1);
    EXPECT_EQ (taps.taps[2].previous, 1);
    EXPECT_EQ (taps.taps[2].segment, 2);
}

TEST (BuildTaps, PitchStacking)
{
    const auto flat = linearCurve (1.0f, 1.0f);
    std::array<int, 64> steps {};
    steps.fill (12);
    auto t = timing (100, 3, 100, 3);
    t.stereo = false;

    const auto stacked = t.buildTaps (flat.data(), nullptr, steps.data(), nullptr, true);
    const auto plain = t.buildTaps (flat.data(), nullptr, steps.data(), nullptr, false);
    ASSERT_EQ (stacked.count, 3);
    // Stacking adds 12 per repeat, 12, 24, 36, and the sum is held at 24.
    const int expectedStacked[] = { 12, 24, 24 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (stacked.taps[(size_t) i].pitch, expectedStacked[i]);
        EXPECT_EQ (plain.taps[(size_t) i].pitch, 12);
    }
}

TEST (BuildTaps, PingPongTimesAndTheTailCut)
{
    const auto flat = linearCurve (1.0f, 1.0f);
    // Each expected pair is the output channel and the total time in ms.
    struct Case { DelayTiming timing; std::vector<std::pair<int, double>> expected; };
    auto pp = [] (double l, int lr, double r, int rr)
    {
        auto t = timing (l, lr, r, rr);
        t.pingPong = true;
        return t;
    };
    // In the second case the tap at exactly 20000 ms stays and the next, at 22000, is dropped. The
    // third has five taps although the right side asks for two repeats, so that count does not
    // limit the chain.
    const Case cases[] = {
        { pp (300, 4, 100, 4), { { 0, 300 }, { 1, 400 }, { 0, 700 }, { 1, 800 } } },
        { pp (2000, 10, 8000, 2), { { 0, 2000 }, { 1, 10000 }, { 0, 12000 }, { 1, 20000 } } },
        // The last repeat of the chain is held to the tail as well: at 27 s it is dropped.
        { pp (2000, 10, 7000, 2), { { 0, 2000 }, { 1, 9000 }, { 0, 11000 }, { 1, 18000 }, { 0, 20000 } } },
    };
    for (const auto& c : cases)
    {
        const auto taps = c.timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);
        ASSERT_EQ (taps.count, (int) c.expected.size());
        EXPECT_TRUE (taps.pingPong);
        for (int i = 0; i < taps.count; ++i)
        {
            EXPECT_EQ (taps.taps[(size_t) i].outChannel, c.expected[(size_t) i].first);
            EXPECT_DOUBLE_EQ (totalMs (c.timing, taps.taps[(size_t) i]), c.expected[(size_t) i].second);
            EXPECT_EQ (taps.taps[(size_t) i].previous, i - 1);
            // A left tap and the right tap after it share a segment: 0, 0, 1, 1, 2.
            EXPECT_EQ (taps.taps[(size_t) i].segment, i / 2);
        }
    }
}

TEST (BuildTaps, SpreadMovesEachRepeatOneStepFurther)
{
    const auto flat = linearCurve (1.0f, 1.0f);
    auto t = timing (100, 3, 100, 3);
    t.spreadMs = 10.0;
    const auto taps = t.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);
    const float offsets[] = { -10, -10, -20, 10, 10, 20 };
    // Each delta is the offset minus that of the tap before in the same chain: -10 - 0, -10 + 10,
    // -20 + 10. The right side starts again from 0 with the signs turned round.
    const float deltas[] = { -10, 0, -10, 10, 0, 10 };
    ASSERT_EQ (taps.count, 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ (taps.taps[(size_t) i].spreadOffsetMs, offsets[i]);
        EXPECT_FLOAT_EQ (taps.taps[(size_t) i].spreadDeltaMs, deltas[i]);
    }

    // spreadMs is still 10 here, yet with stereo off the taps must not move.
    t.stereo = false;
    const auto mono = t.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);
    ASSERT_EQ (mono.count, 3);
    EXPECT_EQ (mono.taps[2].spreadOffsetMs, 0.0f);
}
