#include "engine/DelayEngine.h"
#include "engine/DelayTiming.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

TEST (DelayEngine, SegmentsHoldTheLongestRepeatTheyCanNeed)
{
    DelayEngine engine;
    engine.prepare (48000.0);
    EXPECT_EQ (engine.segmentLength (0), 8 * 48000 + 2016 + 16);
    EXPECT_EQ (engine.segmentLength (3), 5 * 48000 + 2016 + 16);
    EXPECT_EQ (engine.segmentLength (63), 15000 + 2016 + 16);
}

TEST (DelayEngine, LoudRepeatsAreSoftLimited)
{
    DelayEngine engine;
    engine.prepare (48000.0);
    std::array<float, 128> flat {};
    flat.fill (1.0f);
    DelayTiming timing;
    timing.left = { 10.0, 1 };
    timing.right = { 10.0, 1 };
    const auto taps = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);

    std::vector<float> loud (2000, 5.0f), outL (2000), outR (2000);
    const float* input[] = { loud.data(), loud.data() };
    float* wet[] = { outL.data(), outR.data() };
    engine.render (input, wet, 2, 2000, digitalMode, 480.0, 480.0, taps, 0.0f);
    EXPECT_GT (outL[1000], 1.99f);
    EXPECT_LE (outL[1000], 2.0f);
}

TEST (DelayEngine, MoreRepeatsJoinWithoutDisturbingTheRunningOnes)
{
    std::array<float, 128> flat {};
    flat.fill (1.0f);
    DelayTiming timing;
    timing.left = { 10.0, 4 };
    timing.stereo = false;
    const auto four = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);
    timing.left.repeats = 6;
    const auto six = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);

    // Two engines hear the same impulse; after 1000 samples one of them goes to 6 repeats.
    auto render = [&] (const TapList& second)
    {
        DelayEngine engine;
        engine.prepare (48000.0);
        std::vector<float> input (4000, 0.0f), output (4000, 0.0f);
        input[0] = 1.0f;
        for (int start : { 0, 1000 })
        {
            const float* in[] = { input.data() + start };
            float* wet[] = { output.data() + start };
            engine.render (in, wet, 1, start == 0 ? 1000 : 3000, digitalMode, 480.0, 480.0, start == 0 ? four : second, 0.0f);
        }
        return output;
    };
    const auto steady = render (four);
    const auto grown = render (six);

    // The new list positions held no level yet, so they ramp in across the 3000-sample block.
    for (int i = 0; i < 4000; ++i)
    {
        const float added = grown[(size_t) i] - steady[(size_t) i];
        const float expected = i == 2400 || i == 2880 ? (float) (i - 1000 + 1) / 3000.0f : 0.0f;
        EXPECT_FLOAT_EQ (added, expected) << i;
    }
    EXPECT_EQ (steady[1920], 1.0f);
}

namespace
{
TapList flatTaps (double delayMs, int repeats, bool pingPong, int semitones = 0)
{
    static std::array<float, 128> flat {};
    flat.fill (1.0f);
    static std::array<int, 64> steps {};
    steps.fill (semitones);
    DelayTiming timing;
    timing.left = { delayMs, repeats };
    timing.right = { delayMs, repeats };
    timing.pingPong = pingPong;
    return timing.buildTaps (flat.data(), nullptr, steps.data(), nullptr, false);
}

// Plays `input` on both channels through `taps` in 256-sample blocks at 48 kHz and returns
// the left and right repeats.
std::array<std::vector<float>, 2> play (DelayEngine& engine, const std::vector<float>& input, double delayMs,
                                        const TapList& taps)
{
    std::array<std::vector<float>, 2> out { std::vector<float> (input.size()), std::vector<float> (input.size()) };
    for (size_t start = 0; start < input.size(); start += 256)
    {
        const int n = (int) std::min<size_t> (256, input.size() - start);
        const float* in[] = { input.data() + start, input.data() + start };
        float* wet[] = { out[0].data() + start, out[1].data() + start };
        engine.render (in, wet, 2, n, digitalMode, delayMs * 48.0, delayMs * 48.0, taps, 0.0f);
    }
    return out;
}
} // namespace

// Repeats that appear, and every repeat after the ping-pong feed switches, start from exact
// silence: what their memory held before (loud noise here) is never heard, though nothing is
// cleared when they start. After the change the engine plays bit for bit like one that has
// only ever played the new repeats, impulse copies in their places; pitched repeats (their
// shifters keep frame timings of their own) stay silent until the impulse reaches them.
TEST (DelayEngine, RestartedRepeatsNeverPlayWhatTheirMemoryHeldBefore)
{
    // Long enough for the noise to reach the last of 8 repeats at 100 ms.
    std::vector<float> noise (45000);
    unsigned seed = 1;
    for (auto& x : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) (seed >> 8) / (float) (1u << 24) - 0.5f;
    }
    std::vector<float> impulse (12000, 0.0f);
    impulse[100] = 1.0f;

    struct Case
    {
        const char* name;
        double delayMs;
        TapList loud, between, after;
        size_t quietSamples;  // long enough for the repeats that keep running to fall silent
    };
    const Case cases[] = {
        { "repeats 8 -> 2 -> 8", 10.0, flatTaps (10.0, 8, false), flatTaps (10.0, 2, false), flatTaps (10.0, 8, false), 1500 },
        { "ping-pong on", 10.0, flatTaps (10.0, 8, false), flatTaps (10.0, 8, false), flatTaps (10.0, 8, true), 0 },
        { "ping-pong off", 10.0, flatTaps (10.0, 8, true), flatTaps (10.0, 8, true), flatTaps (10.0, 8, false), 0 },
        { "pitched repeats 8 -> 2 -> 8", 100.0, flatTaps (100.0, 8, false, 7), flatTaps (100.0, 2, false, 7),
          flatTaps (100.0, 8, false, 7), 24000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DelayEngine used, fresh;
        used.prepare (48000.0);
        fresh.prepare (48000.0);
        play (used, noise, c.delayMs, c.loud);
        play (used, std::vector<float> (c.quietSamples, 0.0f), c.delayMs, c.between);

        const auto usedOut = play (used, impulse, c.delayMs, c.after);
        const auto freshOut = play (fresh, impulse, c.delayMs, c.after);
        const bool pitched = c.after.taps[0].pitch != 0;
        const size_t firstCopy = 100 + (size_t) (c.delayMs * 48.0);
        // The first sample that differs from the fresh engine's, or (pitched) that is not
        // silent well before the impulse can arrive: stale noise would come out near full
        // scale, the shifter's faint pre-echo of the impulse far below this.
        const auto firstStale = [&] (int channel)
        {
            const auto& heard = usedOut[(size_t) channel];
            for (size_t i = 0; i < heard.size(); ++i)
                if (pitched ? i + 1024 < firstCopy && std::abs (heard[i]) > 1.0e-3f
                            : heard[i] != freshOut[(size_t) channel][i])
                    return (long) i;
            return -1L;
        };
        EXPECT_EQ (firstStale (0), -1L);
        EXPECT_EQ (firstStale (1), -1L);

        if (! pitched)
        {
            int copies = 0;
            for (const auto& channel : freshOut)
                for (float x : channel)
                    copies += std::abs (x) > 0.45f ? 1 : 0;
            EXPECT_EQ (copies, c.after.count) << "one copy per repeat";
            EXPECT_GT (std::abs (freshOut[0][firstCopy]), 0.45f);
        }
    }
}

namespace
{
constexpr double pi = 3.14159265358979323846;

// One full-level repeat per channel at `delayMs`, in Digital, transposed by `semitones`.
TapList pitchedRepeat (double delayMs, int semitones)
{
    static std::array<float, 128> flat {};
    flat.fill (1.0f);
    static std::array<int, 64> steps {};
    steps.fill (semitones);
    DelayTiming timing;
    timing.left = { delayMs, 1 };
    timing.right = { delayMs, 1 };
    return timing.buildTaps (flat.data(), nullptr, steps.data(), nullptr, false);
}

// Renders `input` (both channels) in 512-sample blocks and returns the left wet signal.
std::vector<float> renderLeft (DelayEngine& engine, const std::vector<float>& input, double delaySamples,
                               const TapList& first, const TapList& later, size_t switchAt)
{
    std::vector<float> left (input.size()), right (input.size());
    for (size_t start = 0; start < input.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, input.size() - start);
        const float* in[] = { input.data() + start, input.data() + start };
        float* wet[] = { left.data() + start, right.data() + start };
        engine.render (in, wet, 2, n, digitalMode, delaySamples, delaySamples, start < switchAt ? first : later, 0.0f);
    }
    return left;
}

// Amplitude of the component at `frequency` in x[from, from + length), Hann-windowed so that
// neighbouring tones do not leak in.
double amplitudeAt (const std::vector<float>& x, size_t from, size_t length, double frequency, double rate)
{
    double re = 0.0, im = 0.0, weights = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) length);
        const double phase = 2.0 * pi * frequency * (double) i / rate;
        re += w * x[from + i] * std::cos (phase);
        im += w * x[from + i] * std::sin (phase);
        weights += w;
    }
    return 2.0 * std::hypot (re, im) / weights;
}

size_t loudestSample (const std::vector<float>& x)
{
    size_t loudest = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[loudest]))
            loudest = i;
    return loudest;
}
} // namespace

// A pitched repeat is read one shifter latency early, so it sounds at its own time; a repeat
// shorter than that latency can only come as late as the latency.
TEST (DelayEngine, PitchedRepeatsArriveShiftedOnTime)
{
    const double rate = 48000.0;
    DelayEngine engine;
    engine.prepare (rate);
    const int latency = engine.pitchLatency();
    ASSERT_EQ (latency, 2880);

    std::vector<float> tone (24000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) (0.5 * std::sin (2.0 * pi * 440.0 * (double) i / rate));
    std::vector<float> click (24000, 0.0f);
    const size_t clickAt = 4800;
    click[clickAt] = 1.0f;

    for (double delayMs : { 100.0, 20.0 })
    {
        SCOPED_TRACE (delayMs);
        const double delay = delayMs * rate / 1000.0;
        const auto taps = pitchedRepeat (delayMs, 12);
        const double arrival = std::max (delay, (double) latency);

        engine.reset();
        const auto clicked = renderLeft (engine, click, delay, taps, taps, 0);
        EXPECT_NEAR ((double) loudestSample (clicked), (double) clickAt + arrival, 0.0005 * rate);

        engine.reset();
        const auto shifted = renderLeft (engine, tone, delay, taps, taps, 0);
        const auto steady = (size_t) (arrival + 4096.0);
        EXPECT_NEAR (amplitudeAt (shifted, steady, 4096, 880.0, rate), 0.5, 0.03);
        EXPECT_LT (amplitudeAt (shifted, steady, 4096, 440.0, rate), 0.001);
    }
}

// A new pitch takes the repeat to another shifter at once; the old one rings out its
// latency and is then cleared, and a reset silences every shifter.
TEST (DelayEngine, PitchChangesMoveTheRepeatAndResetSilences)
{
    const double rate = 48000.0;
    DelayEngine engine;
    engine.prepare (rate);
    const int latency = engine.pitchLatency();

    std::vector<float> tone (72000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) (0.5 * std::sin (2.0 * pi * 440.0 * (double) i / rate));
    const size_t switchAt = 48128;  // a block boundary
    const auto wet = renderLeft (engine, tone, 4800.0, pitchedRepeat (100.0, 12), pitchedRepeat (100.0, 7), switchAt);

    const double fifth = 440.0 * std::pow (2.0, 7.0 / 12.0);
    const size_t soon = switchAt + (size_t) latency + 256, later = switchAt + (size_t) latency + 1024 + 2048;
    EXPECT_GT (amplitudeAt (wet, soon, 2048, fifth, rate), 0.4);
    EXPECT_NEAR (amplitudeAt (wet, later, 2048, fifth, rate), 0.5, 0.03);
    EXPECT_LT (amplitudeAt (wet, later, 2048, 880.0, rate), 0.001);

    engine.reset();
    const auto silent = renderLeft (engine, std::vector<float> (8192, 0.0f), 4800.0, pitchedRepeat (100.0, 12),
                                    pitchedRepeat (100.0, 12), 0);
    for (float v : silent)
        ASSERT_EQ (v, 0.0f);
}

TEST (DelayEngine, DelayMemoryFollowsTheSampleRate)
{
    // About 83.6 seconds of samples per channel at every rate.
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        DelayEngine engine;
        engine.prepare (rate);
        EXPECT_NEAR ((double) engine.delayLineSamples() / rate, 83.6, 0.1) << rate;
    }
}

// Per-repeat state belongs to the repeat, not to its place in the list: one more repeat on
// each side leaves every running repeat bit for bit as it was until the new ones sound.
TEST (DelayEngine, MoreRepeatsLeaveBothSidesRunningRepeatsUntouched)
{
    constexpr double rate = 48000.0, delaySamples = 4800.0;
    std::vector<float> tone (48128);  // whole blocks of 256
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.2f * (float) std::sin (2.0 * pi * 220.0 * (double) i / rate);

    std::array<float, 128> flat {};
    flat.fill (1.0f);
    DelayTiming timing;
    timing.left = { 100.0, 7 };
    timing.right = { 100.0, 7 };
    const auto seven = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);
    timing.left.repeats = timing.right.repeats = 8;
    const auto eight = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);

    DelayEngine steady, grown;
    steady.prepare (rate);
    grown.prepare (rate);
    // The tape's wow moves the repeats a little: compare for 90 of the 100 ms before the new
    // repeats can sound.
    const size_t switchAt = 40960, newRepeatSounds = switchAt + (size_t) (0.9 * delaySamples);
    std::vector<float> outputs[2][2];
    for (auto& engineOutputs : outputs)
        for (auto& channel : engineOutputs)
            channel.resize (tone.size());
    for (size_t start = 0; start < tone.size(); start += 256)
    {
        const float* in[] = { tone.data() + start, tone.data() + start };
        float* steadyWet[] = { outputs[0][0].data() + start, outputs[0][1].data() + start };
        float* grownWet[] = { outputs[1][0].data() + start, outputs[1][1].data() + start };
        steady.render (in, steadyWet, 2, 256, tapeMode, delaySamples, delaySamples, seven, 0.3f);
        grown.render (in, grownWet, 2, 256, tapeMode, delaySamples, delaySamples, start < switchAt ? seven : eight, 0.3f);
    }
    for (int channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < newRepeatSounds; ++i)
            ASSERT_EQ (outputs[1][(size_t) channel][i], outputs[0][(size_t) channel][i]) << "channel " << channel << " at " << i;
}

// The repeats play exactly when the displays say they do, for every delay and spread, in
// normal and ping-pong mode, and they play in order.
TEST (DelayEngine, SpreadRepeatsPlayAtTheTimesTheTapsReport)
{
    constexpr double rate = 48000.0;
    std::array<float, 128> flat {};
    flat.fill (1.0f);
    // Normal mode with a delay shorter than the spread step piles the left repeats a tenth of a
    // millisecond apart: in order, but too close to tell apart here.
    struct Case
    {
        bool pingPong;
        double delayMs;
    };
    for (const auto [pingPong, delayMs] : { Case { true, 5.0 }, Case { true, 30.0 }, Case { true, 100.0 },
                                            Case { false, 30.0 }, Case { false, 100.0 } })
        for (double spreadMs : { 10.0, 20.0 })
            {
                SCOPED_TRACE (testing::Message() << (pingPong ? "ping-pong " : "normal ") << delayMs << " ms, spread " << spreadMs);
                DelayTiming timing;
                timing.left = { delayMs, 12 };
                timing.right = { delayMs, 12 };
                timing.pingPong = pingPong;
                timing.spreadMs = spreadMs;
                const auto taps = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);

                DelayEngine engine;
                engine.prepare (rate);
                std::vector<float> input ((size_t) (rate * 3.0), 0.0f);
                input[0] = 1.0f;
                const auto out = play (engine, input, delayMs, taps);

                for (const auto& tap : taps)
                {
                    const double timeMs = timing.repeatTimeMs (tap);
                    const double fedAt = tap.previous >= 0 ? timing.repeatTimeMs (taps.taps[(size_t) tap.previous]) : 0.0;
                    EXPECT_GT (timeMs, fedAt) << "repeat " << tap.index << " comes after the one feeding it";

                    // The copy's loudest sample, searched a few milliseconds around the time.
                    const auto& channel = out[(size_t) tap.outChannel];
                    const auto expected = (long) std::lround (timeMs * rate / 1000.0);
                    long loudest = expected - 100;
                    for (long i = expected - 100; i <= expected + 100; ++i)
                        if (std::abs (channel[(size_t) i]) > std::abs (channel[(size_t) loudest]))
                            loudest = i;
                    EXPECT_NEAR ((double) loudest, (double) expected, 1.0) << "repeat " << tap.index << " of channel " << tap.outChannel;
                    EXPECT_GT (std::abs (channel[(size_t) loudest]), 0.45f);
                }
            }
}
