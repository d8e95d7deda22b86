#include "ProcessorHarness.h"
#include "engine/DelayModulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double toneHz = 1000.0;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

juce::AudioBuffer<float> tone (int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (twoPi * toneHz * i / rate));
    return buffer;
}

// The tone's pitch against 1 kHz, in cents, once a cycle (between rising zero crossings),
// placed at the cycle's middle.
struct PitchTrack
{
    std::vector<double> seconds, cents;
};

PitchTrack trackPitch (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    PitchTrack track;
    const float* x = buffer.getReadPointer (channel);
    double lastCrossing = -1.0;
    for (int i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double crossing = i - 1 + x[i - 1] / (x[i - 1] - x[i]);
            if (lastCrossing >= 0.0)
            {
                track.seconds.push_back (0.5 * (crossing + lastCrossing) / rate);
                track.cents.push_back (1200.0 * std::log2 (rate / (crossing - lastCrossing) / toneHz));
            }
            lastCrossing = crossing;
        }
    return track;
}

// The part of a track that swings at `hz`: its peak and its phase (radians, of a sine).
struct Swing
{
    double peak, phase;
};

Swing swingAt (const PitchTrack& track, double hz)
{
    double s = 0.0, c = 0.0;
    for (size_t k = 0; k < track.cents.size(); ++k)
    {
        s += track.cents[k] * std::sin (twoPi * hz * track.seconds[k]);
        c += track.cents[k] * std::cos (twoPi * hz * track.seconds[k]);
    }
    const auto n = (double) track.cents.size();
    return { 2.0 * std::hypot (s, c) / n, std::atan2 (c, s) };
}
} // namespace

// A sine's repeat swings in pitch by the depth, at the rate, the right side the stereo phase
// behind the left, for each shape's own measure of depth.
TEST (RepeatModulation, TheRepeatsSwingAtTheRateDepthAndPhaseSet)
{
    struct Case
    {
        float depthCents, rateHz, phaseDegrees;
    };
    for (const auto& c : { Case { 20.0f, 2.0f, 90.0f }, Case { 8.0f, 5.0f, 180.0f }, Case { 40.0f, 0.5f, 0.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.depthCents << " ct at " << c.rateHz << " Hz, " << c.phaseDegrees << " degrees");
        ProcessorHarness h;
        h.playExactRepeats (100.0f, 1);  // one repeat a side at 100 ms
        h.set ("modDepth", c.depthCents);
        h.set ("modRate", c.rateHz);
        h.set ("modPhase", c.phaseDegrees);
        const auto out = h.run (tone ((int) (4.5 * rate)));

        const auto left = trackPitch (out, 0, (int) (0.5 * rate), (int) (4.5 * rate));
        const auto right = trackPitch (out, 1, (int) (0.5 * rate), (int) (4.5 * rate));
        const auto l = swingAt (left, c.rateHz), r = swingAt (right, c.rateHz);
        // The read moves by the swing's slope; a swing longer than the memory allows has less.
        const double expected = std::min ((double) c.depthCents,
                                          1200.0 * std::log2 (1.0 + twoPi * c.rateHz * maxSwingMs / 1000.0));
        EXPECT_NEAR (l.peak, expected, 0.06 * expected + 0.5);
        EXPECT_NEAR (r.peak, expected, 0.06 * expected + 0.5);
        const double apart = std::remainder (l.phase - r.phase, twoPi) * 180.0 / juce::MathConstants<double>::pi;
        EXPECT_NEAR (std::abs (apart), c.phaseDegrees, 4.0);
    }
}

// With SYNC on, one cycle a note value at the tempo the delay plays at: its own, or the host's.
TEST (RepeatModulation, SyncedRatesFollowTheTempo)
{
    ProcessorHarness h;
    h.playExactRepeats (100.0f, 1);  // one repeat a side at 100 ms
    h.set ("sync", 1);
    h.set ("modDivision", 4);  // 1/4
    h.processor->setPlayHead (nullptr);
    for (const float bpm : { 120.0f, 90.0f })
    {
        h.set ("tempo", bpm);
        EXPECT_DOUBLE_EQ (h.processor->modulationSettings().rateHz, bpm / 60.0);
    }
    h.set ("modDivision", 0);  // four bars
    EXPECT_DOUBLE_EQ (h.processor->modulationSettings().rateHz, 90.0 / 60.0 / 16.0);

    // Heard: a quarter note's swing at 90 BPM.
    h.set ("modDivision", 4);
    h.set ("modDepth", 15.0f);
    const auto out = h.run (tone ((int) (4.5 * rate)));
    const auto track = trackPitch (out, 0, (int) (0.5 * rate), (int) (4.5 * rate));
    EXPECT_GT (swingAt (track, 1.5).peak, 13.0);
    EXPECT_LT (swingAt (track, 2.0).peak, 3.0);
}

// Depth 0 is the sound from before the MOD section, to the sample, whatever the other MOD
// controls say; without drift every repeat swings alike, with it the later ones swing more.
TEST (RepeatModulation, DepthZeroChangesNothingAndDriftGrowsAlongTheTail)
{
    const auto render = [] (bool otherControlsMoved) {
        ProcessorHarness h;
        h.playExactRepeats (100.0f, 1);  // one repeat a side at 100 ms
        h.set ("repeatsL", 4.0f);
        h.setFlatCurve (0.5f);
        if (otherControlsMoved)
        {
            h.set ("modRate", 7.0f);
            h.set ("modShape", 2);
            h.set ("modPhase", 30.0f);
            h.set ("modDrift", 80.0f);
        }
        return h.run (tone ((int) rate));
    };
    const auto plain = render (false), moved = render (true);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (plain.getSample (c, i), moved.getSample (c, i)) << "channel " << c << ", sample " << i;

    // Repeats 1 and 3 of a short tone burst each heard alone (the level curve picks one).
    const auto swingOfRepeat = [] (int repeat, float drift) {
        ProcessorHarness h;
        h.playExactRepeats (100.0f, 1);  // one repeat a side at 100 ms
        h.set ("timeL", 400.0f);
        h.set ("repeatsL", 3.0f);
        h.set ("modDepth", 10.0f);
        h.set ("modRate", 3.0f);
        h.set ("modDrift", drift);
        LevelCurve curve {};
        for (int j = 0; j < curvePointCount; ++j)
            curve[(size_t) j] = std::abs ((float) j / (curvePointCount - 1) - 0.5f * (float) repeat) < 0.05f ? 1.0f : 0.0f;
        h.processor->setCurve (curve.data(), -1);
        auto input = tone ((int) (3.0 * rate));
        for (int c = 0; c < 2; ++c)
            input.clear (c, (int) (0.35 * rate), input.getNumSamples() - (int) (0.35 * rate));
        const auto out = h.run (input);
        const int start = (int) ((0.4 * (repeat + 1) + 0.02) * rate);
        const auto track = trackPitch (out, 0, start, start + (int) (0.3 * rate));
        double widest = 0.0;
        for (double cents : track.cents)
            widest = std::max (widest, std::abs (cents));
        return widest;
    };
    EXPECT_NEAR (swingOfRepeat (2, 0.0f), swingOfRepeat (0, 0.0f), 1.5) << "no drift: the third repeat swings as the first";
    EXPECT_GT (swingOfRepeat (2, 100.0f), 1.5 * swingOfRepeat (0, 100.0f)) << "full drift: it swings more";
}

// Changing any MOD control while a tone plays never steps the repeat, at 32-sample blocks: its
// largest step between two samples stays that of the swinging tone.
TEST (RepeatModulation, ChangesGlideWithoutAClick)
{
    ProcessorHarness h (rate, 32);
    h.playExactRepeats (100.0f, 1);  // one repeat a side at 100 ms
    h.set ("modDepth", 10.0f);
    const int piece = (int) (0.25 * rate);
    const auto input = tone (piece * 12);
    juce::AudioBuffer<float> out (2, input.getNumSamples());
    const std::vector<std::pair<const char*, float>> changes { { "modDepth", 40.0f }, { "modRate", 9.0f }, { "modShape", 1 },
                                                                { "modShape", 2 },   { "modPhase", 0.0f }, { "modDrift", 100.0f },
                                                                { "modRate", 0.1f }, { "modDepth", 0.0f }, { "modShape", 0 },
                                                                { "modDepth", 25.0f }, { "modRate", 3.0f } };
    for (int p = 0; p < 12; ++p)
    {
        if (p > 0)
            h.set (changes[(size_t) p - 1].first, changes[(size_t) p - 1].second);
        juce::AudioBuffer<float> in (2, piece);
        for (int c = 0; c < 2; ++c)
            in.copyFrom (c, 0, input, c, p * piece, piece);
        const auto played = h.run (in);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, p * piece, played, c, 0, piece);
    }
    // A 0.5 sine at 1 kHz steps at most 0.065 a sample; 40 cents up makes that 0.067.
    for (int c = 0; c < 2; ++c)
    {
        float largest = 0.0f;
        for (int i = (int) (0.15 * rate); i < out.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (out.getSample (c, i) - out.getSample (c, i - 1)));
        EXPECT_LT (largest, 0.07f) << "channel " << c;
    }
}
