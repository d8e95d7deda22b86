/*
 * Renders the repeat view to an image and probes single pixels, and compares the header, the
 * bubble and the readout texts with exact strings. A test sets its drawing and parameters first
 * and then calls setTiming, which refreshes the view and rebuilds the fixture's list of repeats,
 * so picture and expected positions rest on the same timing. Steps changed after that need another
 * update() before positions are read. Pictures are also handed to savePicture under a name of
 * their own.
 */
#include "RepeatViewFixture.h"

#include "Pictures.h"
#include "views/RepeatViewTexts.h"

namespace
{
// Antialiasing and colour rounding stay within this on a probed pixel.
constexpr int tolerance = 4;

// The bar colour at 55 % over the panel, flattened to one opaque colour that can be compared with
// a rendered pixel.
juce::Colour barFill (juce::Colour base) { return Palette::panel.overlaidWith (base.withAlpha (0.55f)); }
juce::Colour rightColour (juce::Colour accent) { return accent.interpolatedWith (juce::Colours::white, 0.55f); }

::testing::AssertionResult pixelIs (const juce::Image& image, float x, float y, juce::Colour expected)
{
    // The casts cut off the fraction, so a probe at x = 100.9 reads column 100; probes therefore
    // keep a pixel or more away from the edges they test.
    const auto actual = image.getPixelAt ((int) x, (int) y);
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << (int) x << ", " << (int) y << ") is "
                                         << actual.toDisplayString (false) << ", expected "
                                         << expected.toDisplayString (false);
}
} // namespace

class RepeatViewPainting : public RepeatViewFixture
{
protected:
    explicit RepeatViewPainting (int channels = 2) : RepeatViewFixture (channels) {}
};

class MonoRepeatViewPainting : public RepeatViewPainting
{
protected:
    MonoRepeatViewPainting() : RepeatViewPainting (1) {}
};

// Mono: every bar stands exactly at its time, filled up to its level with a cap on top and
// nothing above it.
TEST_F (MonoRepeatViewPainting, BarsStandAtTheirTimesUpToTheirLevels)
{
    h.setFlatCurve (0.5f);
    setTiming (375.0f, 10, 375.0f, 10);
    // The leading space is where a channel name would stand; with one channel the name is empty.
    EXPECT_EQ (view.headerText(), " 10 x 375 ms");
    const auto image = renderComponent (view);
    savePicture (image, "repeat-view-level-mono");

    const auto geo = geometry();
    const float top = geo.levelY (0.5f);
    for (int k = 1; k <= 10; ++k)
    {
        // Worked out here from the share of the displayed span, as a check on tapX: bar 2 belongs
        // at 750 ms, so at 750 / spanMs of the plot's width. The list counts from 0, hence k - 1
        // below.
        const float x = RepeatGeometry::plotLeft + geo.plotWidth() * (float) (k * 375.0 / spanMs);
        SCOPED_TRACE (testing::Message() << "bar " << k);
        EXPECT_FLOAT_EQ (geo.tapX (k - 1), x);
        // Four probes around each bar: the fill 20 pixels below the top, the cap 1 pixel below it,
        // bare panel 6 pixels above it, and bare panel 3 pixels beyond the right edge.
        EXPECT_TRUE (pixelIs (image, x, top + 20.0f, barFill (view.accent)));
        EXPECT_TRUE (pixelIs (image, x, top + 1.0f, view.accent));
        EXPECT_TRUE (pixelIs (image, x, top - 6.0f, Palette::panel));
        EXPECT_TRUE (pixelIs (image, x + geo.barWidth() / 2.0f + 3.0f, top + 20.0f, Palette::panel));
    }
}

// Stereo without ping-pong: the left and right bars of one moment stand side by side.
TEST_F (RepeatViewPainting, StereoBarsStandEitherSideOfTheirTime)
{
    h.setFlatCurve (0.5f);
    // The times are chosen to meet: left repeat 2 falls at 2 x 375 = 750 ms and right repeat 3 at
    // 3 x 250 = 750 ms, which are indices 1 and 2 below.
    setTiming (375.0f, 7, 250.0f, 5);
    const auto image = renderComponent (view);
    savePicture (image, "repeat-view-level-stereo");

    const auto geo = geometry();
    const float t = geo.timeX (750.0);
    // Each bar's centre is moved half a bar's width from the shared time, so the two meet at that
    // time without overlapping.
    const float half = geo.barWidth() / 2.0f;
    const float y = geo.levelY (0.5f) + 20.0f;
    EXPECT_FLOAT_EQ (geo.tapX (tapOf (0, 1)), t - half);
    EXPECT_FLOAT_EQ (geo.tapX (tapOf (1, 2)), t + half);
    EXPECT_TRUE (pixelIs (image, t - half, y, barFill (view.accent)));
    EXPECT_TRUE (pixelIs (image, t + half, y, barFill (rightColour (view.accent))));
}

// Pitch page: a step of 0 is only the cap on the middle line; a raised step fills up to it.
TEST_F (RepeatViewPainting, PitchBarsRiseFromTheMiddleLine)
{
    PitchSteps steps {};
    steps[2] = 12;
    // Set before setTiming, whose update() reads the steps when it builds the list.
    h.processor->setPitch (steps.data(), -1);
    setTiming (300.0f, 6, 300.0f, 6);
    view.setLane (RepeatLane::pitch);
    const auto image = renderComponent (view);
    savePicture (image, "repeat-view-pitch");

    const auto geo = geometry();
    const float middle = geo.plotMiddle();
    const float flat = geo.tapX (tapOf (0, 0));
    EXPECT_TRUE (pixelIs (image, flat, middle - 1.0f, view.accent));
    // Bare panel 8 pixels to either side of the middle line shows that a step of 0 has a cap but
    // no fill.
    EXPECT_TRUE (pixelIs (image, flat, middle - 8.0f, Palette::panel));
    EXPECT_TRUE (pixelIs (image, flat, middle + 8.0f, Palette::panel));

    const float raised = geo.tapX (tapOf (0, 2));
    EXPECT_TRUE (pixelIs (image, raised, geo.pitchY (12), view.accent));
    // Halfway between the middle line and the step, so inside the fill and clear of the cap.
    EXPECT_TRUE (pixelIs (image, raised, 0.5f * (middle + geo.pitchY (12)), barFill (view.accent)));
    EXPECT_TRUE (pixelIs (image, raised, geo.pitchY (12) - 8.0f, Palette::panel));
}

// Stacked pitches: the header and the bubble show the drawn step and what it plays; the
// bubble over a repeat at the top of the scale stays inside the view.
TEST_F (RepeatViewPainting, StackedPitchReadoutsAndTheBubbleStayInside)
{
    // Stacked steps add up along the chain: the second repeat is drawn at +2 and plays 2 + 2 = +4.
    PitchSteps steps {};
    steps[0] = 2;
    steps[1] = 2;
    h.processor->setPitch (steps.data(), -1);
    h.set ("stackPitch", 1.0f);
    h.setFlatCurve (0.5f);
    setTiming (375.0f, 7, 250.0f, 5);
    view.setLane (RepeatLane::pitch);

    // The mouse is at the height of 0 semitones, yet the readout gives the stored +2: only the
    // repeat under the mouse counts, not the height.
    moveTo (pitchPoint (tapOf (0, 1), 0));
    EXPECT_EQ (view.headerText(), "L  repeat 2  -  750 ms  -  -6.0 dB  -  +2 st (plays +4 st)");
    EXPECT_EQ (view.bubbleText(), "+2 st  (+4)");
    savePicture (renderComponent (view), "repeat-view-pitch-stacked-hover");

    // The mouse has not moved, so the hover must outlast the page switch; off the pitch page the
    // header gives only the pitch that plays.
    view.setLane (RepeatLane::level);
    EXPECT_EQ (view.headerText(), "L  repeat 2  -  750 ms  -  -6.0 dB  -  +4 st");
    savePicture (renderComponent (view), "repeat-view-level-hover");

    steps[0] = 24;
    h.processor->setPitch (steps.data(), -1);
    update();
    view.setLane (RepeatLane::pitch);
    moveTo (pitchPoint (tapOf (0, 0), 0));
    const auto image = renderComponent (view);
    savePicture (image, "repeat-view-pitch-bubble-at-top");
    const float x = geometry().tapX (tapOf (0, 0));
    // Row 0 must still be panel and row 2 must not, which pins the bubble's upper edge to the
    // first pixels of the view.
    EXPECT_TRUE (pixelIs (image, x, 0.0f, Palette::panel)) << "the bubble left the view";
    EXPECT_FALSE (pixelIs (image, x, 2.0f, Palette::panel)) << "no bubble edge 2 pixels from the top";

    // A first repeat right by the scale, lowered all the way: its bubble stays on the plot,
    // off the scale's labels beside it and the times below it.
    steps[0] = -24;
    h.processor->setPitch (steps.data(), -1);
    setTiming (20.0f, 7, 20.0f, 5);
    update();
    moveTo (pitchPoint (tapOf (0, 0), -24));
    const auto low = renderComponent (view);
    savePicture (low, "repeat-view-pitch-bubble-by-the-scale");
    const auto bubble = Palette::text;  // its text: the scale and the times are dim
    const auto lowGeo = geometry();
    const float first = lowGeo.tapX (tapOf (0, 0));
    // Counts the pixels in an area that match the bubble's text colour; a count of 0 means no
    // bubble text reached it.
    const auto bubblePixels = [&] (juce::Rectangle<float> area)
    {
        int count = 0;
        for (float y = area.getY(); y < area.getBottom(); y += 1.0f)
            for (float x = area.getX(); x < area.getRight(); x += 1.0f)
                count += pixelIs (low, x, y, bubble) ? 1 : 0;
        return count;
    };
    EXPECT_EQ (bubblePixels ({ first - 50.0f, lowGeo.plotBottom() + 3.0f, 100.0f, 14.0f }), 0) << "over the times";
    // The area ends 2 pixels short of the plot, so text at the plot's left edge is not counted.
    EXPECT_EQ (bubblePixels ({ 0.0f, 0.0f, RepeatGeometry::plotLeft - 2.0f, lowGeo.plotBottom() + 20.0f }), 0) << "over the scale";
}

TEST_F (RepeatViewPainting, PingPongDrawsOneZigZagWithoutSideOffset)
{
    // Both chains now share one list in the header, so its count is the length of the built list
    // rather than two summaries.
    h.set ("pingPong", 1.0f);
    setTiming (300.0f, 6, 450.0f, 6);
    EXPECT_EQ (view.headerText(), "Ping-pong  -  " + juce::String (taps.count) + " repeats");
    const auto geo = geometry();
    // With no half-bar offset, each bar's centre must equal the position of its time, whichever
    // chain it belongs to.
    for (int i = 0; i < taps.count; ++i)
        EXPECT_FLOAT_EQ (geo.tapX (i), geo.timeX (geo.tapTimeMs (i)));
    savePicture (renderComponent (view), "repeat-view-ping-pong");
}

TEST (RepeatViewTexts, ReadoutsAreWordForWord)
{
    using namespace RepeatViewTexts;
    // The pairs cover the places where the wording changes: a level of 0 reads "off" instead of a
    // number of dB, 1500 ms turns into seconds with two decimals, and the played pitch is added
    // only when stacking is on and it differs from the drawn step. A summary says "30 of 64" when
    // its two counts differ, and 19 semitones are named as 12 + 7, an octave and a fifth.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { semitones (12), "+12 st" }, { semitones (0), "0 st" }, { semitones (-24), "-24 st" },
        { level (0.5f), "-6.0 dB" }, { level (1.0f), "0.0 dB" }, { level (0.0f), "off" },
        { time (375.0), "375 ms" }, { time (1500.0), "1.50 s" }, { time (2346.0), "2.35 s" },
        { pitch (2, 4, true, true), "+2 st (plays +4 st)" }, { pitch (2, 4, true, false), "+4 st" },
        { pitch (-3, -3, false, true), "-3 st" },
        { bubble (2, 4, true), "+2 st  (+4)" }, { bubble (2, -1, true), "+2 st  (-1)" }, { bubble (2, 2, true), "+2 st" },
        { bubble (5, 9, false), "+5 st" },
        { channelSummary ("", { 375.0, 10, 10 }), " 10 x 375 ms" }, { channelSummary ("R", { 250.4, 5, 5 }), "R 5 x 250 ms" },
        { channelSummary ("L", { 666.7, 30, 64 }), "L 30 of 64 x 667 ms" },
        { interval (7), "fifth" }, { interval (0), "unison" }, { interval (-5), "fourth down" },
        { interval (19), "octave + fifth" }, { interval (24), "two octaves" }, { interval (-12), "octave down" },
        { interval (1), "minor second" }, { named (7), juce::String::fromUTF8 ("+7 st \xc2\xb7 fifth") },
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual, expected);
}
