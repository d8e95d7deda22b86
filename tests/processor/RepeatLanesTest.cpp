#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// One full-level Digital repeat a side at 100 ms, wet only, with no spread or imager.
void configureOneRepeat (ProcessorHarness& h, float semitones = 0.0f)
{
    h.playExactRepeats (100.0f, 1);
    PitchSteps steps {};
    steps.fill ((int) semitones);
    h.processor->setPitch (steps.data(), -1);
}

void setLane (ProcessorHarness& h, bool pan, int channel, float value)
{
    LaneValues values {};
    values.fill (value);
    if (pan)
        h.processor->setPan (values.data(), channel);
    else
        h.processor->setTone (values.data(), channel);
}

juce::AudioBuffer<float> sine (double hz, int length, int channels = 2, float amplitude = 0.25f)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return buffer;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return 10.0 * std::log10 (sum / (to - from) + 1.0e-30);
}
} // namespace

// A left-only input through the left repeat, panned: the right output over the left one
// follows the equal-power law, on a plain and on a pitched repeat alike.
TEST (RepeatLanes, PanMovesARepeatAcrossTheField)
{
    for (const float semitones : { 0.0f, 7.0f })
        for (const float away : { 0.25f, 0.5f, 0.75f })
        {
            SCOPED_TRACE ("pitch " + juce::String (semitones) + ", pan " + juce::String (away));
            ProcessorHarness h;
            configureOneRepeat (h, semitones);
            setLane (h, true, 0, away);
            auto input = sine (500.0, 48000);
            input.clear (1, 0, input.getNumSamples());
            const auto out = h.run (input);

            const double expectedDb = 20.0 * std::log10 (std::tan (away * juce::MathConstants<double>::halfPi));
            const double measuredDb = rmsDb (out, 1, 24000, 48000) - rmsDb (out, 0, 24000, 48000);
            EXPECT_NEAR (measuredDb, expectedDb, semitones == 0.0f ? 0.01 : 0.5);
            // Equal power: the repeat's energy stays where it was unpanned.
            const double total = 10.0 * std::log10 (std::pow (10.0, rmsDb (out, 0, 24000, 48000) / 10.0)
                                                    + std::pow (10.0, rmsDb (out, 1, 24000, 48000) / 10.0));
            EXPECT_NEAR (total, rmsDb (input, 0, 24000, 48000), semitones == 0.0f ? 0.01 : 0.5);
        }
}

// Each repeat's tone as the tilt of its spectrum: a low and a high sine's level in the repeat
// against the input's. Dark keeps the low and takes the high away, thin the other way round; a
// shifted repeat is heard at the cutoff drawn, not at one moved by its shift.
TEST (RepeatLanes, ToneTiltsARepeatsSpectrum)
{
    struct Case
    {
        float tone;
        double lowDb, highDb, tolerance;  // at 100 Hz and 6 kHz
    };
    const Case cases[] = {
        { -1.0f, -0.5, -26.0, 1.0 },  // a low-pass at 300 Hz
        { -0.5f, 0.0, -9.0, 1.0 },    // at 2.2 kHz
        { 0.0f, 0.0, 0.0, 0.001 },
        { 0.5f, -7.0, 0.0, 1.0 },     // a high-pass at 200 Hz
        { 1.0f, -27.0, -1.6, 1.0 },   // at 2 kHz
    };
    for (const auto& c : cases)
        for (const float semitones : { 0.0f, 12.0f })
        {
            SCOPED_TRACE ("tone " + juce::String (c.tone) + ", pitch " + juce::String (semitones));
            for (const double hz : { 100.0, 6000.0 })
            {
                ProcessorHarness h;
                configureOneRepeat (h, semitones);
                setLane (h, false, -1, c.tone);
                // A shifted repeat is measured at the pitch it plays at.
                const auto input = sine (semitones == 0.0f ? hz : hz / 2.0, 48000);
                const auto out = h.run (input);
                const double db = rmsDb (out, 0, 24000, 48000) - rmsDb (input, 0, 24000, 48000);
                const double expected = hz < 1000.0 ? c.lowDb : c.highDb;
                EXPECT_NEAR (db, expected, semitones == 0.0f ? c.tolerance : c.tolerance + 1.0) << hz << " Hz";
            }
        }
}

// A pan redrawn from its own side to the other moves the repeat over one block in a straight
// line, and a tone drawn from flat to its darkest fades in without a step, at 32-sample blocks.
TEST (RepeatLanes, RedrawnLanesGlideWithoutAClick)
{
    {
        ProcessorHarness h;
        configureOneRepeat (h);
        juce::AudioBuffer<float> dc (2, 8192);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (dc.getWritePointer (c), 0.5f, dc.getNumSamples());
        dc.clear (1, 0, dc.getNumSamples());
        h.run (dc);
        setLane (h, true, 0, 1.0f);
        const auto out = h.run (dc);
        for (int i = 0; i < 512; i += 17)
        {
            const float r = (float) (i + 1) / 512.0f;
            EXPECT_NEAR (out.getSample (0, i), 0.5f * (1.0f - r), 1.0e-6f) << i;
            EXPECT_NEAR (out.getSample (1, i), 0.5f * r, 1.0e-6f) << i;
        }
        EXPECT_EQ (out.getSample (0, 600), 0.0f);
    }

    ProcessorHarness h (rate, 32);
    configureOneRepeat (h);
    const auto tone = sine (1000.0, 9600);
    h.run (tone);
    setLane (h, false, -1, -1.0f);
    const auto out = h.run (tone);
    // The largest step between two samples of a 0.25 sine at 1 kHz is 0.033; a click would be far more.
    float largestStep = 0.0f;
    for (int i = 1; i < out.getNumSamples(); ++i)
        largestStep = std::max (largestStep, std::abs (out.getSample (0, i) - out.getSample (0, i - 1)));
    EXPECT_LT (largestStep, 0.034f);
}
