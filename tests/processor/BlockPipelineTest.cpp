#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "RandomShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// 4 full-level repeats of 100 ms.
void configureFourCopies (ProcessorHarness& h)
{
    h.playExactRepeats (100.0f, 4);
}

juce::AudioBuffer<float> noise (int channels, int length, int seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}
} // namespace

TEST (BlockPipeline, ImpulseGivesFourExactCopies)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorHarness h (rate, 512);
        configureFourCopies (h);
        const int step = (int) std::lround (rate * 0.1);
        const auto out = h.run (ProcessorHarness::impulse (2, step * 5));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const bool onRepeat = i > 0 && i % step == 0 && i / step <= 4;
                ASSERT_EQ (out.getSample (c, i), onRepeat ? 1.0f : 0.0f) << "channel " << c << " sample " << i;
            }
    }
}

TEST (BlockPipeline, MixZeroLeavesTheInputExact)
{
    ProcessorHarness h;
    h.set ("mix", 0);
    h.set ("mode", 0);
    h.set ("drive", 60);
    h.set ("color", 40);
    auto input = noise (2, 4000);
    input.setSample (0, 10, 1.0e-40f);  // a denormal comes out as zero
    const auto out = h.run (input, 333);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), i == 10 && c == 0 ? 0.0f : input.getSample (c, i));
}

TEST (BlockPipeline, BlockSizeDoesNotChangeTheSound)
{
    // Tape modulation, colour and drive all carry state across blocks and chunks.
    auto render = [] (int blockSize)
    {
        ProcessorHarness h (48000.0, 2048);
        h.set ("sync", 0);
        h.set ("timeL", 37);
        h.set ("mode", 0);
        h.set ("color", 30);
        h.set ("drive", 40);
        h.set ("pingPong", 1);
        return h.run (noise (2, 24000, 3), blockSize);
    };
    // Drive ramps in over the first block, whose length differs; compare once it has settled.
    // Filters that run four samples at a time round differently at other chunk boundaries, and
    // 64 chained repeats plus drive carry that rounding along: still below -60 dB.
    const auto reference = render (2048);
    for (int blockSize : { 1, 100, 512, 777 })
    {
        const auto other = render (blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 4096; i < reference.getNumSamples(); ++i)
                ASSERT_NEAR (other.getSample (c, i), reference.getSample (c, i), 5.0e-4f) << blockSize << " at " << i;
    }
}

// Mix, width and colour move across the block in which they change, never in one step: that
// block is the two steady renderings blended sample by sample, and before it nothing differs.
TEST (BlockPipeline, MixWidthAndColourRampAcrossTheBlock)
{
    struct Case
    {
        const char* id;
        float from, to;
    };
    for (const auto& c : { Case { "mix", 0.0f, 100.0f }, Case { "width", 0.0f, 200.0f }, Case { "color", 0.0f, 100.0f } })
    {
        SCOPED_TRACE (c.id);
        // One Tape repeat of 10 ms: the output is linear in each of the three.
        const auto render = [&] (float before, float after)
        {
            ProcessorHarness h (48000.0, 512);
            h.set ("sync", 0);
            h.set ("timeL", 10);
            h.set ("repeatsL", 1);
            h.set ("mode", 0);
            h.set ("mix", 50);
            h.setFlatCurve (1.0f);
            h.set (c.id, before);
            auto steady = h.run (noise (2, 2048, 5));
            h.set (c.id, after);
            return std::make_pair (steady, h.run (noise (2, 512, 6)));
        };
        const auto [beforeFrom, changedFrom] = render (c.from, c.from);
        const auto [beforeTo, changedTo] = render (c.to, c.to);
        const auto [beforeMoving, changedMoving] = render (c.from, c.to);

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (std::memcmp (beforeMoving.getReadPointer (channel), beforeFrom.getReadPointer (channel),
                                    sizeof (float) * (size_t) beforeFrom.getNumSamples()), 0);
            for (int m = 0; m < 512; ++m)
            {
                const float from = changedFrom.getSample (channel, m), to = changedTo.getSample (channel, m);
                ASSERT_NEAR (changedMoving.getSample (channel, m), from + (to - from) * (float) (m + 1) / 512.0f, 1.0e-5f)
                    << "channel " << channel << " sample " << m;
            }
        }
    }
}

TEST (BlockPipeline, TapeIsRepeatable)
{
    auto render = []
    {
        ProcessorHarness h;
        h.set ("mode", 0);
        h.set ("mix", 100);
        return h.run (noise (2, 48000, 9));
    };
    const auto a = render();
    const auto b = render();
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()), 0);
}

TEST (BlockPipeline, ChannelEdgeCases)
{
    // Three host channels: the first two play as stereo, the third comes back silent.
    ProcessorHarness stereo;
    configureFourCopies (stereo);
    juce::AudioBuffer<float> three (3, 9700);
    three.clear();
    for (int c = 0; c < 3; ++c)
        three.setSample (c, 0, 1.0f);
    const auto out = stereo.run (three);
    EXPECT_EQ (out.getSample (0, 4800), 1.0f);
    EXPECT_EQ (out.getSample (1, 9600), 1.0f);
    EXPECT_EQ (out.getMagnitude (2, 0, out.getNumSamples()), 0.0f);

    // Mono: the left chain only, even with ping-pong asked for.
    ProcessorHarness mono (48000.0, 512, 1);
    configureFourCopies (mono);
    mono.set ("pingPong", 1);
    const auto monoOut = mono.run (ProcessorHarness::impulse (1, 9700));
    EXPECT_EQ (monoOut.getSample (0, 4800), 1.0f);
    EXPECT_EQ (monoOut.getSample (0, 9600), 1.0f);

    // An empty block changes nothing.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    stereo.processor->processBlock (empty, midi);
}

TEST (BlockPipeline, RedrawnLevelsRampWithoutAClick)
{
    ProcessorHarness h;
    h.playExactRepeats (10.0f, 1);

    juce::AudioBuffer<float> dc (2, 2048);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (dc.getWritePointer (c), 0.5f, 2048);
    h.run (dc);

    h.setFlatCurve (0.0f);
    const auto out = h.run (dc);
    // Over one 512-sample block the repeat falls linearly from 0.5 to 0.
    for (int i = 0; i < 512; ++i)
        EXPECT_NEAR (out.getSample (0, i), 0.5f * (1.0f - (float) (i + 1) / 512.0f), 1.0e-6f) << i;
    EXPECT_EQ (out.getSample (0, 600), 0.0f);
}

TEST (BlockPipeline, DelayGlidesWithAnEightyMillisecondTimeConstant)
{
    ProcessorHarness h (48000.0, 48);
    h.playExactRepeats (100.0f, 1);

    // A ramp input turns the read delay into the output: out = t - delay.
    juce::AudioBuffer<float> ramp (2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ramp.getNumSamples(); ++i)
            ramp.setSample (c, i, (float) i * 1.0e-5f);
    h.run (ramp);

    h.set ("timeL", 400);
    juce::AudioBuffer<float> next (2, 3840);  // 80 ms
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < next.getNumSamples(); ++i)
            next.setSample (c, i, (float) (48000 + i) * 1.0e-5f);
    const auto out = h.run (next);

    const double delayAfter80ms = (48000.0 + 3839.0) - out.getSample (0, 3839) / 1.0e-5;
    const double progress = (delayAfter80ms - 4800.0) / (19200.0 - 4800.0);
    EXPECT_NEAR (progress, 1.0 - std::exp (-1.0), 0.01);
}

TEST (BlockPipeline, NoAllocationWhileProcessing)
{
    ProcessorHarness h (48000.0, 512);
    const auto input = noise (2, 512, 5);
    juce::MidiBuffer midi;
    juce::Random random (11);

    // Every parameter moves now and then: modes, sync, links, EQ types and slopes, width,
    // imager, ducking; with every equaliser band switched on to begin with. The random drawings
    // move repeats between pitches, so shifters start, switch and ring out all the time.
    const auto& params = h.processor->getParameters();
    for (int section = 0; section < 2; ++section)
        for (int band = 0; band < 6; ++band)
            h.set (eqParamId (section, band, "On"), 1);
    h.set ("imager", 1);
    h.set ("width", 180);
    h.set ("duck", 40);
    long allocations = 0;
    for (int block = 0; block < 400; ++block)
    {
        if (block % 10 == 0)
        {
            for (int change = 0; change < 8; ++change)
                params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
            drawRandomShapes (*h.processor, random);
        }

        auto buffer = input;
        const int size = block % 3 == 0 ? 512 : 1 + random.nextInt (512);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, size);
        AllocationCounter counter;
        h.processor->processBlock (view, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);

    // Pitched repeats start, hold, and stop: the shifters they used ring out and are reset.
    for (int pitch : { 12, -7, 0 })
    {
        PitchSteps steps;
        steps.fill (pitch);
        h.processor->setPitch (steps.data(), -1);
        for (int block = 0; block < 20; ++block)
        {
            auto buffer = input;
            AllocationCounter counter;
            h.processor->processBlock (buffer, midi);
            allocations += counter.count();
        }
    }
    EXPECT_EQ (allocations, 0);

    // A block longer than prepared is played in pieces, still without allocating.
    juce::AudioBuffer<float> large (2, 512 * 3 + 17);
    large.clear();
    AllocationCounter counter;
    h.processor->processBlock (large, midi);
    EXPECT_EQ (counter.count(), 0);
}

// Every rate a host may run at, the video pull-up and pull-down ones among them: the shifters'
// transforms never allocate while playing (an FFT size with a large prime factor makes the FFT
// library allocate inside every transform).
TEST (BlockPipeline, NoAllocationAtAnyRate)
{
    juce::MidiBuffer midi;
    for (const double rate : { 8000.0, 22050.0, 32000.0, 44056.0, 44100.0, 44144.0, 47952.0, 48000.0, 48048.0, 88200.0, 96000.0,
                               176400.0, 192000.0, 384000.0 })
    {
        ProcessorHarness h (rate, 256);
        h.set ("sync", 0);
        h.set ("timeL", 30);
        h.set ("timeR", 40);
        h.set ("repeatsL", 8);
        h.set ("repeatsR", 8);
        PitchSteps steps;
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i] = (int) (i % 5) * 6 - 12;
        h.processor->setPitch (steps.data(), -1);
        const auto input = noise (2, 256, 9);
        long allocations = 0;
        // Long enough for every shifter in use to make frames: the first repeat's frames start
        // after 30 ms, and a frame is made every 15 ms.
        for (int block = 0; block < (int) (0.3 * rate) / 256; ++block)
        {
            auto buffer = input;
            AllocationCounter counter;
            h.processor->processBlock (buffer, midi);
            allocations += counter.count();
        }
        EXPECT_EQ (allocations, 0) << rate << " Hz";
    }
}

TEST (BlockPipeline, NonFiniteInputNeverSilencesTheRepeats)
{
    // Every stage with memory is in use: Tape filters, colour, drive, both equalisers, the
    // imager and the ducker.
    ProcessorHarness h;
    h.set ("sync", 0);
    h.set ("timeL", 50);
    h.set ("repeatsL", 4);
    h.set ("color", 30);
    h.set ("drive", 50);
    h.set ("pre1On", 1);
    h.set ("post2On", 1);
    h.set ("post3On", 1);
    h.set ("post3Type", 3);
    h.set ("width", 200);
    h.set ("imager", 1);
    h.set ("duck", 50);
    h.set ("mix", 50);

    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    for (float bad : hostile)
    {
        juce::AudioBuffer<float> burst = noise (2, 512, 4);
        for (int i = 100; i < 140; ++i)
            burst.setSample (i % 2, i, bad);
        const auto out = h.run (burst);

        // The dry half carries the host's own samples, so only those positions may be non-finite.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (! std::isfinite (burst.getSample (c, i)) || std::isfinite (out.getSample (c, i))) << c << " " << i;

        // Straight after the burst the output is finite, and the repeats come back within a tail.
        const auto after = h.run (noise (2, 48000, 5));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < after.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (after.getSample (c, i)));

        h.set ("mix", 100);
        const auto repeats = h.run (noise (2, 24000, 6));
        EXPECT_GT (repeats.getRMSLevel (0, 12000, 12000), 0.01f);
        h.set ("mix", 50);
    }
}

// SYNC plays at the host's tempo where the block's position brings one, else at the instance's
// own "tempo" (120 until it is set, as before it could be).
TEST (BlockPipeline, SyncPlaysAtTheHostsTempoElseItsOwn)
{
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<double> bpm;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            if (bpm.hasValue())
                info.setBpm (*bpm);
            return info;
        }
    } head;
    ProcessorHarness h (48000.0, 512, 2);
    h.processor->setPlayHead (&head);
    h.set ("sync", 1.0f);
    h.set ("timing", 0.0f);
    h.set ("divisionL", 4.0f);  // a quarter note
    const auto quarterMs = [&] {
        h.run (juce::AudioBuffer<float> (2, 512));
        return h.processor->computeTiming().left.delayMs;
    };
    EXPECT_NEAR (quarterMs(), 500.0, 1.0e-9) << "120 BPM, no host tempo, tempo unset";
    h.set ("tempo", 90.0f);
    EXPECT_NEAR (quarterMs(), 60000.0 / 90.0, 1.0e-3);
    EXPECT_FALSE (h.processor->tempoInUse().fromHost);
    head.bpm = 150.0;
    EXPECT_NEAR (quarterMs(), 400.0, 1.0e-9) << "the host's tempo wins";
    EXPECT_TRUE (h.processor->tempoInUse().fromHost);
    head.bpm = {};
    EXPECT_NEAR (quarterMs(), 60000.0 / 90.0, 1.0e-3) << "and its own again once the host sends none";
    h.processor->setPlayHead (nullptr);
}

// The meters see each channel's peak going in and coming out and the most the ducker took off,
// since the window last looked; what the host sends that is not finite is no level.
TEST (BlockPipeline, MetersSeeTheInputTheOutputAndTheDucking)
{
    ProcessorHarness h (48000.0, 512, 2);
    h.set ("mix", 0.0f);
    h.set ("duck", 100.0f);
    juce::AudioBuffer<float> tone (2, 4800);
    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        tone.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
        tone.setSample (1, i, 0.25f * std::sin (0.05f * (float) i));
    }
    h.run (tone);
    const auto reading = h.processor->meters.take();
    EXPECT_NEAR (reading.input[0], 0.5f, 0.01f);
    EXPECT_NEAR (reading.input[1], 0.25f, 0.01f);
    EXPECT_NEAR (reading.output[0], 0.5f, 0.01f) << "MIX 0: the dry alone";
    EXPECT_GT (reading.duckDb, 3.0f) << "a loud dry signal pushes the repeats down";
    const auto after = h.processor->meters.take();
    EXPECT_EQ (after.input[0], 0.0f) << "taken and cleared";

    tone.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    h.run (tone);
    const auto withNaN = h.processor->meters.take();
    EXPECT_TRUE (std::isfinite (withNaN.input[0]) && std::isfinite (withNaN.output[0]));
}
