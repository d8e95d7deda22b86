/*
 * Checks the shapes held per channel, the level curve and the pitch steps, from their presets to
 * what is played. The setters limit values and file them under a channel, getCurve and getPitch
 * read back what was stored, and linkedShapes gives what plays once the linkShape parameter is
 * taken into account. The last two tests cover the pitch snap sets, first as plain functions and
 * then as a setting that travels through a saved state into a second processor.
 */
#include "processor/MirvaneProcessor.h"
#include "processor/PitchSnap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
LevelCurve filledCurve (float value)
{
    LevelCurve curve;
    curve.fill (value);
    return curve;
}

void setLinkShape (MirvaneProcessor& processor, bool on)
{
    processor.apvts.getParameter ("linkShape")->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

TEST (CurvePresets, EndPointsAndShape)
{
    struct Case { int preset; float first, last; };
    const Case cases[] = { { 0, 1.0f, 0.001f }, { 1, 1.0f, 0.05f }, { 2, 1.0f, 0.03f }, { 3, 1.0f, 0.03f }, { 7, 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        const auto curve = makeCurvePreset ((CurvePreset) c.preset);
        EXPECT_NEAR (curve.front(), c.first, 1.0e-6) << c.preset;
        EXPECT_NEAR (curve.back(), c.last, 1.0e-6) << c.preset;
    }

    const auto natural = makeCurvePreset (CurvePreset::natural);
    // The early points fall by a fixed ratio: 0.96877 to the 25th power is about 0.4524, the value
    // at point 25. The loop below then checks that no point rises or repeats, down to the last.
    EXPECT_NEAR (natural[25], 0.4524f, 1.0e-4);
    EXPECT_NEAR (natural[1], 0.96877f, 1.0e-5);
    for (std::size_t i = 1; i < natural.size(); ++i)
        EXPECT_LT (natural[i], natural[i - 1]);

    const auto unknown = makeCurvePreset ((CurvePreset) 7);
    for (float v : unknown)
        EXPECT_EQ (v, 1.0f);
}

TEST (ShapeModel, FreshInstanceHoldsNaturalCurvesAndZeroPitch)
{
    MirvaneProcessor processor;
    const auto natural = makeCurvePreset (CurvePreset::natural);
    EXPECT_EQ (processor.getCurve (0), natural);
    EXPECT_EQ (processor.getCurve (1), natural);
    for (int channel : { 0, 1 })
        for (int step : processor.getPitch (channel))
            EXPECT_EQ (step, 0);
}

TEST (ShapeModel, SettersLimitValuesAndHonourTheChannelRule)
{
    MirvaneProcessor processor;
    const auto natural = makeCurvePreset (CurvePreset::natural);

    // One value above the range, one below and one that is not a number: they are stored as 1, 0
    // and 0, while point 3 passes through as 0.5. Channel 1 writes the right side alone.
    auto curve = filledCurve (0.5f);
    curve[0] = 1.5f;
    curve[1] = -0.2f;
    curve[2] = std::nanf ("");
    processor.setCurve (curve.data(), 1);
    EXPECT_EQ (processor.getCurve (0), natural);
    const auto right = processor.getCurve (1);
    EXPECT_EQ (right[0], 1.0f);
    EXPECT_EQ (right[1], 0.0f);
    EXPECT_EQ (right[2], 0.0f);
    EXPECT_EQ (right[3], 0.5f);

    const auto ones = filledCurve (1.0f);
    // Writing to channel 5 is dropped, not moved to the nearest channel as reading is, so both
    // sides keep what they held.
    processor.setCurve (ones.data(), 5);
    EXPECT_EQ (processor.getCurve (0), natural);
    EXPECT_EQ (processor.getCurve (1), right);

    PitchSteps steps {};
    steps[0] = 25;
    steps[1] = -25;
    steps[2] = 7;
    // Channel -1 writes both sides, and pitches are limited to 24 semitones either way, so 25
    // becomes 24.
    processor.setPitch (steps.data(), -1);
    for (int channel : { 0, 1 })
    {
        const auto stored = processor.getPitch (channel);
        EXPECT_EQ (stored[0], 24);
        EXPECT_EQ (stored[1], -24);
        EXPECT_EQ (stored[2], 7);
    }

    // Out-of-range channels read the nearest channel.
    EXPECT_EQ (processor.getCurve (-3), processor.getCurve (0));
    EXPECT_EQ (processor.getCurve (9), processor.getCurve (1));
}

TEST (ShapeModel, LinkShapeDecidesWhatTheRightChannelPlays)
{
    MirvaneProcessor processor;
    const auto natural = makeCurvePreset (CurvePreset::natural);
    const auto flat = filledCurve (0.25f);
    PitchSteps upOctave {};
    upOctave.fill (12);

    processor.setCurve (flat.data(), 1);
    processor.setPitch (upOctave.data(), 1);

    // The link is on in a new instance, so the right side plays the left's natural curve and zero
    // pitch. The shapes written to the right stay stored and getCurve still returns them.
    auto shapes = processor.linkedShapes();
    EXPECT_EQ (shapes.curve[1], natural);
    EXPECT_EQ (shapes.pitch[1], PitchSteps {});
    EXPECT_EQ (processor.getCurve (1), flat);

    setLinkShape (processor, false);
    shapes = processor.linkedShapes();
    EXPECT_EQ (shapes.curve[0], natural);
    EXPECT_EQ (shapes.curve[1], flat);
    EXPECT_EQ (shapes.pitch[1], upOctave);
}

// The snap sets, counted from the dry pitch: the nearest pitch of a set (between two, the one
// nearer the dry pitch) and the next one up or down, within two octaves.
TEST (PitchSnapTest, NearestAndNextPitchOfEachSet)
{
    using namespace PitchSnap;
    struct Case
    {
        int set, drawn, snapped, up, down;
    };
    // The next pitch is counted from the drawn one, not from the snapped one: in octaves, -7 snaps
    // to -12, and one step down is also -12, not -24. At 24 there is nothing higher within range,
    // so up stays at 24. In the minor triad, 5 lies two semitones from both 3 and 7 and takes 3,
    // the one nearer the dry pitch.
    const Case cases[] = {
        { chromatic, 5, 5, 6, 4 },
        { octaves, -7, -12, 0, -12 },
        { octaves, 24, 24, 24, 12 },
        { octavesAndFifths, 5, 7, 7, 0 },
        { octavesAndFifths, -4, -5, 0, -5 },
        { majorTriad, 2, 0, 4, 0 },
        { minorTriad, 5, 3, 7, 3 },
        { majorScale, 6, 5, 7, 5 },
        { minorScale, 4, 3, 5, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (name (c.set)) + " " + juce::String (c.drawn));
        EXPECT_EQ (snap (c.set, c.drawn), c.snapped);
        EXPECT_EQ (next (c.set, c.drawn, 1), c.up);
        EXPECT_EQ (next (c.set, c.drawn, -1), c.down);
    }
    EXPECT_EQ (fromKey ("fifths"), octavesAndFifths);
    EXPECT_EQ (fromKey ("anything else"), chromatic);
}

// The snap set is kept with the drawing, in the state and in a sound; an old state without one,
// or one naming a set this version does not know, snaps to every semitone.
TEST (PitchSnapTest, KeptWithTheDrawing)
{
    MirvaneProcessor processor;
    processor.setPitchSnap (PitchSnap::minorTriad);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    MirvaneProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (reopened.pitchSnap(), PitchSnap::minorTriad);
    EXPECT_EQ (processor.soundXml()->getStringAttribute ("pitchSnap"), "minor-triad");

    auto old = processor.stateXml();
    old->removeAttribute ("pitchSnap");
    juce::MemoryBlock oldState;
    juce::AudioProcessor::copyXmlToBinary (*old, oldState);
    // The reopened processor still holds the minor triad from the first load, so this shows that a
    // missing attribute resets the set.
    reopened.setStateInformation (oldState.getData(), (int) oldState.getSize());
    EXPECT_EQ (reopened.pitchSnap(), PitchSnap::chromatic);
}
