/*
 * Checks the functions that write drawn levels and pitch steps into plain arrays, without a view
 * or a processor. A DelayTiming supplies the list of repeats, an edit is applied to a curve or
 * step array, and the result is read back at the repeats' positions or by index.
 */
#include "engine/CurveReading.h"
#include "engine/DelayTiming.h"
#include "processor/CurvePreset.h"
#include "views/RepeatEditing.h"

#include <gtest/gtest.h>

namespace
{
// Builds the repeats of both chains, 375 ms apart on the left and 250 ms on the right. The tests
// use the list for the repeats' places and edit their own arrays, so the curve passed in here does
// not affect the results.
TapList chains (int leftRepeats, int rightRepeats, bool pingPong = false)
{
    DelayTiming timing;
    timing.left = { 375.0, leftRepeats };
    timing.right = { 250.0, rightRepeats };
    timing.pingPong = pingPong;
    const auto natural = makeCurvePreset (CurvePreset::natural);
    return timing.buildTaps (natural.data(), nullptr, nullptr, nullptr, false);
}

float levelOf (const float* curve, const TapList& taps, int i)
{
    return curveValueAt (curve, taps.taps[(size_t) i].position);
}
} // namespace

// A click sets one repeat and leaves its neighbours in the chain where they were; a lone repeat owns the
// whole curve.
TEST (RepeatEditing, SetCurvePointKeepsNeighboursAndReadsBackExactly)
{
    struct Case { int repeats; int clicked; float level; };
    for (const auto c : { Case { 5, 2, 0.5f }, Case { 5, 0, 0.8f }, Case { 9, 4, 0.05f }, Case { 64, 30, 0.33f }, Case { 1, 0, 0.3f } })
    {
        SCOPED_TRACE (testing::Message() << c.repeats << " repeats, clicked " << c.clicked);
        const auto taps = chains (c.repeats, c.repeats);
        auto curve = makeCurvePreset (CurvePreset::natural);
        const auto before = curve;

        setCurvePoint (curve.data(), taps, c.clicked, c.level);

        EXPECT_EQ (levelOf (curve.data(), taps, c.clicked), c.level);
        // The first and last repeat have only one neighbour, hence the range check; a lone repeat
        // has none.
        for (int i : { c.clicked - 1, c.clicked + 1 })
            if (i >= 0 && i < c.repeats)
                EXPECT_FLOAT_EQ (levelOf (curve.data(), taps, i), levelOf (before.data(), taps, i)) << "repeat " << i;
        if (c.repeats == 1)
            for (float point : curve)
                EXPECT_EQ (point, c.level);
    }
}

TEST (RepeatEditing, CurveLinesPinBothEndsInEitherOrder)
{
    struct Case { double tA; float vA; double tB; float vB; };
    // Covers a line drawn from right to left, one over the full width, and one whose ends
    // coincide, where there is no distance to divide by.
    for (const auto c : { Case { 0.25, 0.1f, 0.75, 0.9f }, Case { 0.9, 0.7f, 0.1, 0.2f }, Case { 0.0, 1.0f, 1.0, 0.0f },
                          Case { 1.0 / 3.0, 0.6f, 2.0 / 3.0, 0.3f }, Case { 0.5, 0.4f, 0.5, 0.4f } })
    {
        SCOPED_TRACE (testing::Message() << c.tA << " -> " << c.tB);
        auto curve = makeCurvePreset (CurvePreset::curveUp);
        drawCurveLine (curve.data(), c.tA, c.vA, c.tB, c.vB);
        EXPECT_EQ (curveValueAt (curve.data(), (float) c.tA), c.vA);
        EXPECT_EQ (curveValueAt (curve.data(), (float) c.tB), c.vB);
        const double mid = 0.5 * (c.tA + c.tB);
        // Halfway along, the line must pass the mean of its ends: 0.1 and 0.9 give 0.5.
        EXPECT_NEAR (curveValueAt (curve.data(), (float) mid), 0.5f * (c.vA + c.vB), 0.02f);
    }
}

// Pitch lines step by index and round halves to even; entries no repeat uses stay as they were.
TEST (RepeatEditing, PitchLinesRoundHalvesToEven)
{
    struct Case { int from; float fromValue; int to; float toValue; std::vector<int> expected; };
    // The 7s mark entries that must stay untouched. In the second case index 1 lies at 0.5 and
    // rounds to the even 0, not to 1. In the last case both ends are the same repeat, and the end
    // value 12 wins over -5.
    const std::vector<Case> cases {
        { 0, 0.0f, 3, 3.0f, { 0, 1, 2, 3, 7 } },
        { 0, 0.0f, 2, 1.0f, { 0, 0, 1, 7, 7 } },
        { 3, 3.0f, 0, 0.0f, { 0, 1, 2, 3, 7 } },
        { 1, -5.0f, 1, 12.0f, { 7, 12, 7, 7, 7 } },
    };
    const auto taps = chains (5, 5);
    for (const auto& c : cases)
    {
        std::array<int, 64> steps;
        steps.fill (7);
        drawPitchLine (steps.data(), taps, 0, false, c.from, c.fromValue, c.to, c.toValue);
        EXPECT_EQ (std::vector<int> (steps.begin(), steps.begin() + 5), c.expected) << c.from << " -> " << c.to;
    }
}

// Ping-pong numbers its one chain 0, 1, 2, ...: unlinked, left repeats own the even entries of
// the left steps and right repeats the odd entries of the right steps.
TEST (RepeatEditing, PingPongPitchLinesTouchOnlyTheirSidesEntries)
{
    const auto taps = chains (8, 8, true);
    ASSERT_TRUE (taps.pingPong);
    std::array<int, 64> right {};
    // The line rises from 2 at index 1 to 6 at index 5, so index i gets i + 1. Only 1, 3 and 5
    // belong to the right side; 2 and 4 are passed over and keep 0.
    drawPitchLine (right.data(), taps, 1, false, 1, 2.0f, 5, 6.0f);
    EXPECT_EQ (std::vector<int> (right.begin(), right.begin() + 7), (std::vector<int> { 0, 2, 0, 4, 0, 6, 0 }));

    std::array<int, 64> linkedSteps {};
    // Linked, the same line fills the even entries as well.
    drawPitchLine (linkedSteps.data(), taps, 0, true, 1, 2.0f, 5, 6.0f);
    EXPECT_EQ (std::vector<int> (linkedSteps.begin(), linkedSteps.begin() + 7), (std::vector<int> { 0, 2, 3, 4, 5, 6, 0 }));
}
