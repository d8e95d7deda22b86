// A long run of the real processor under random automation and random block sizes:
// every output sample must be finite and blocks up to the prepared size must not allocate.
// Not part of the test run; run it by hand:  mirvane-soak [--minutes 10] [--seed 1]
#include "AllocationCounter.h"
#include "RandomShapes.h"

#include "processor/MirvaneProcessor.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;

// Counts CPU time of the calling thread only, so time spent waiting or in other threads stays out
// of the figure.
double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Runs before each block. The three picks may hit the same parameter twice; values are normalised,
// from 0 up to but not including 1. About one call in 50 also redraws the shapes.
void automate (MirvaneProcessor& processor, juce::Random& random)
{
    const auto& params = processor.getParameters();
    for (int i = 0; i < 3; ++i)
        params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());

    if (random.nextInt (50) == 0)
        drawRandomShapes (processor, random);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    double minutes = 10.0;
    juce::int64 seed = 1;
    // Options are read in pairs, so a last argument without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        if (option == "--minutes")
            minutes = juce::String (argv[i + 1]).getDoubleValue();
        else if (option == "--seed")
            seed = juce::String (argv[i + 1]).getLargeIntValue();
    }

    auto processor = std::make_unique<MirvaneProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, preparedBlock);
    processor->prepareToPlay (sampleRate, preparedBlock);

    // Automation, block sizes and input all draw from this one generator, so adding or reordering
    // a draw changes what a given seed plays.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, preparedBlock * 2);
    juce::MidiBuffer midi;

    const auto totalSamples = (juce::int64) (minutes * 60.0 * sampleRate);
    juce::int64 done = 0, nonFinite = 0, allocations = 0, blocks = 0, largeBlocks = 0;
    double cpu = 0.0;
    float phase = 0.0f;

    while (done < totalSamples)
    {
        automate (*processor, random);
        // Gives 1 to 1024 samples against 512 prepared, so about half the blocks are oversized.
        const int size = 1 + random.nextInt (preparedBlock * 2);
        // Refers to the memory of buffer, which is sized for the largest block, so processing
        // happens in place without a copy.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, size);
        for (int i = 0; i < size; ++i)
        {
            phase += 0.031f;
            // About one sample in 200 is doubled, taking the peak from 0.4 to 0.8 as a sudden
            // click.
            const float music = 0.4f * std::sin (phase) * (random.nextInt (200) == 0 ? 2.0f : 1.0f);
            block.setSample (0, i, music + 0.05f * (random.nextFloat() - 0.5f));
            block.setSample (1, i, music * 0.7f);
        }

        const double before = cpuSeconds();
        {
            // Its scope holds little but processBlock, keeping the loop's own work out of the
            // count. Oversized blocks may allocate: at 600 samples the count is dropped.
            AllocationCounter counter;
            processor->processBlock (block, midi);
            if (size <= preparedBlock)
                allocations += counter.count();
        }
        cpu += cpuSeconds() - before;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < size; ++i)
                if (! std::isfinite (block.getSample (c, i)))
                    ++nonFinite;

        done += size;
        ++blocks;
        largeBlocks += size > preparedBlock ? 1 : 0;
        if (blocks % 20000 == 0)
            std::fprintf (stderr, "\r%5.1f of %.1f minutes", (double) done / sampleRate / 60.0, minutes);
    }

    // Taken from done, not minutes, since the last block can overshoot the target by up to 1023
    // samples.
    const double audioSeconds = (double) done / sampleRate;
    std::printf ("\naudio: %.1f s in %lld blocks (%lld larger than prepared)\n", audioSeconds, (long long) blocks, (long long) largeBlocks);
    std::printf ("non-finite output samples: %lld\n", (long long) nonFinite);
    std::printf ("allocations in blocks up to the prepared size: %lld\n", (long long) allocations);
    // For example, 3 s of CPU over 600 s of audio prints 5.00 ms and 0.50 %.
    std::printf ("CPU per second of audio: %.2f ms (%.2f %% of a core)\n", cpu / audioSeconds * 1000.0, cpu / audioSeconds * 100.0);
    return nonFinite == 0 && allocations == 0 ? 0 : 1;
}
