#include "Pictures.h"
#include "ProcessorHarness.h"
#include "views/MeterStrip.h"
#include "views/ScopeView.h"

#include <gtest/gtest.h>

namespace
{
// One mono repeat at 500 ms: a 750 ms span, 562 frames at 48 kHz.
DelayTiming oneRepeat (double delayMs = 500.0)
{
    DelayTiming t;
    t.left = { delayMs, 1 };
    t.right = t.left;
    t.stereo = false;
    return t;
}

struct Frames
{
    int count;
    float dry;
    int transport;
    float wet = 0.0f;
};

// Tones of the given peaks: every frame swings between -peak and +peak.
void feed (MirvaneProcessor& processor, const std::vector<Frames>& sequence)
{
    for (const auto& frames : sequence)
        for (int i = 0; i < frames.count * LevelFrameFifo::samplesPerFrame; ++i)
        {
            const float sign = i % 2 == 0 ? 1.0f : -1.0f;
            processor.levelFrames.addSample (sign * frames.dry, sign * frames.wet, frames.transport);
        }
}
} // namespace

TEST (ScopeView, SweepLengthAndMarkersFollowTheSpan)
{
    ProcessorHarness h (48000.0, 512, 1, false);
    ScopeView scope (*h.processor);
    scope.update (oneRepeat());
    EXPECT_EQ (scope.length(), 562);
    EXPECT_EQ (scope.markers(), std::vector<float> { 500.0f });
    EXPECT_EQ (scope.written(), 562) << "before any trigger the sweep counts as complete";
}

// How sweeps start, run, freeze and end, as the frames arrive (562 frames per sweep).
TEST (ScopeView, SweepsStartOnPlayOrOnATransientAfterTheLastOneEnded)
{
    constexpr int stopped = 0, playing = 1, noPosition = 2;
    struct Case { const char* name; std::vector<Frames> frames; int written; };
    const std::vector<Case> cases {
        { "play start clears and restarts", { { 100, 0.0f, noPosition }, { 10, 0.1f, playing } }, 10 },
        { "play start restarts a running sweep", { { 300, 0.1f, playing }, { 5, 0.0f, stopped }, { 7, 0.1f, playing } }, 7 },
        { "a stopped host freezes the sweep", { { 100, 0.1f, playing }, { 50, 0.9f, stopped } }, 100 },
        { "a transient starts a sweep", { { 20, 0.0f, noPosition }, { 1, 0.8f, noPosition }, { 30, 0.0f, noPosition } }, 31 },
        { "no transient is taken mid-sweep", { { 1, 0.8f, noPosition }, { 100, 0.0f, noPosition }, { 1, 0.9f, noPosition } }, 102 },
        { "a transient after the sweep ended", { { 1, 0.8f, noPosition }, { 600, 0.0f, noPosition }, { 1, 0.9f, noPosition } }, 1 },
        { "a quiet hit is no transient", { { 1, 0.015f, noPosition } }, 562 },
        // Without a transient, a sweep runs free a whole span (562 frames) after the last ended:
        // sustained sound sweeps at its start, then at frame 1123, then at 2246.
        { "a steady 0.5 sweeps on its own", { { 1400, 0.5f, noPosition } }, 1400 - 1123 },
        { "silence after sound clears the view", { { 1, 0.8f, noPosition }, { 1199, 0.0f, noPosition } }, 1200 - 1123 },
        { "and then it rests", { { 1, 0.8f, noPosition }, { 3000, 0.0f, noPosition } }, 562 },
    };
    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0, 512, 1, false);
        ScopeView scope (*h.processor);
        scope.update (oneRepeat());
        feed (*h.processor, c.frames);
        scope.update (oneRepeat());
        EXPECT_EQ (scope.written(), c.written) << c.name;
    }
}

// A new span mid-sweep changes the length; a sweep already past the new end is complete.
TEST (ScopeView, ASpanChangeMidSweepKeepsOrEndsTheSweep)
{
    ProcessorHarness h (48000.0, 512, 1, false);
    ScopeView scope (*h.processor);
    scope.update (oneRepeat());
    feed (*h.processor, { { 200, 0.1f, 1 } });
    scope.update (oneRepeat());
    ASSERT_EQ (scope.written(), 200);

    scope.update (oneRepeat (1000.0));
    EXPECT_EQ (scope.length(), 1125);
    EXPECT_EQ (scope.written(), 200);

    scope.update (oneRepeat (100.0));
    EXPECT_EQ (scope.length(), 112);
    EXPECT_EQ (scope.written(), 112);
}

// The repeat's marker stands at its time and the wet signal is drawn where it arrived.
TEST (ScopeView, MarkersAndTracesStandAtTheirTimes)
{
    ProcessorHarness h (48000.0, 512, 1, false);
    ScopeView scope (*h.processor);
    scope.setSize (888, 130);
    scope.update (oneRepeat());
    feed (*h.processor, { { 1, 0.9f, 1, 0.0f }, { 373, 0.0f, 1 }, { 8, 0.0f, 1, 0.6f }, { 100, 0.0f, 1 } });
    scope.update (oneRepeat());
    const auto image = renderComponent (scope);
    savePicture (image, "scope-sweeping");

    const float pw = 888.0f - 44.0f - 14.0f;
    const float middle = (130.0f - 12.0f) * 0.5f + 6.0f;
    const int marker = (int) (44.0f + pw * 500.0f / 750.0f);
    EXPECT_EQ (image.getPixelAt (marker, 10), Palette::outline);

    // Frames 374..381 carry the repeat: their columns show the wet trace up to 0.6.
    const int column = (int) (44.0f + pw * 377.0f / 562.0f);
    const auto wet = image.getPixelAt (column, (int) (middle - 0.3f * (middle - 6.0f)));
    EXPECT_LE (colourDistance (wet, Palette::panel.overlaidWith (scope.accent.withAlpha (0.9f))), 4);
    // The play head stands where the sweep has got to.
    const int head = (int) (44.0f + 482.0f / 562.0f * pw);
    EXPECT_LE (colourDistance (image.getPixelAt (head, 10), Palette::panel.overlaidWith (Palette::text.withAlpha ((juce::uint8) 128))), 4);
}

// The meters fall 24 dB a second from a peak, a line holds each peak for 1.5 s, and a peak at
// full scale lights the output's clip lamp until a click on the meters clears it.
TEST (MeterStrip, FallsHoldsAndShowsTheClipUntilClicked)
{
    MeterStrip strip;
    strip.setSize (40, 114);
    LevelMeters::Reading loud;
    loud.input = { 1.0f, 0.5f };
    loud.output = { 1.0f, 0.1f };
    strip.show (loud, 1000.0);
    EXPECT_NEAR (strip.inputDb (0), 0.0f, 1.0e-4f);
    EXPECT_NEAR (strip.inputDb (1), -6.02f, 0.01f);
    EXPECT_TRUE (strip.clipped (0));
    EXPECT_FALSE (strip.clipped (1));

    const auto image = renderComponent (strip);
    savePicture (image, "meters-clipped");
    const juce::Colour lit = image.getPixelAt (27, 1), unlit = image.getPixelAt (33, 1);
    EXPECT_GT (lit.getRed(), 200) << "the left output's clip lamp";
    EXPECT_LT (unlit.getRed(), 80);

    strip.show ({}, 1500.0);
    EXPECT_NEAR (strip.inputDb (0), -12.0f, 0.01f) << "half a second later";
    EXPECT_NEAR (strip.heldInputDb (0), 0.0f, 1.0e-4f) << "the peak held";
    strip.show ({}, 2600.0);
    EXPECT_NEAR (strip.heldInputDb (0), strip.inputDb (0), 1.0e-4f) << "after 1.5 s the hold falls with the bar";
    strip.show ({}, 60000.0);
    EXPECT_TRUE (strip.clipped (0)) << "a clip stays until it is seen to";
    EXPECT_EQ (strip.inputDb (0), MeterStrip::floorDb);
    strip.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &strip, &strip, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_FALSE (strip.clipped (0)) << "a click clears it";
    savePicture (renderComponent (strip), "meters-at-rest");
}
