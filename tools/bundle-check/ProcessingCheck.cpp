/*
 * Checks the bus layouts, the published identity and the audio processing. The first two tests go
 * through JUCE's hosting; the last loads the module once and builds a processor on it for each
 * case. Within a case the steps share that processor: plain noise in several block sizes, then
 * pitched states, then one oversized block, so each step starts from what the one before left in
 * it.
 */
#include "HostedBundle.h"

#include "AllocationCounter.h"
#include "RawModule.h"

#include <gtest/gtest.h>

namespace
{
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// nextFloat lies in 0..1 with 1 excluded, so the samples run from -1 to just below 1.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
}
} // namespace

TEST (HostedProcessing, BusArrangements)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);

    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
    };
    // One instance takes the layouts in turn, so mono is asked for after stereo was accepted, and
    // the refused layouts come after mono.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (HostedProcessing, IdentityTailLatencyAndPrograms)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    const auto description = instance->getPluginDescription();

    EXPECT_EQ (instance->getName(), "Mirvane");
    EXPECT_EQ (description.manufacturerName, "Ostrale");
    EXPECT_EQ (description.version, "1.1.0");
    EXPECT_EQ (description.category, "Fx|Delay");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_NEAR (instance->getTailLengthSeconds(), 20.0, 1.0e-9);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    // A single program is not published as a program list by the VST3 wrapper.
    EXPECT_EQ (instance->getNumPrograms(), 0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
}

// Driven through the bare VST3 interface, so every allocation counted is the plug-in's own.
TEST (HostedProcessing, RatesAndBlockSizesStayFiniteWithoutAllocating)
{
    struct Case { double rate; int prepared; int channels; };
    const Case cases[] = { { 44100.0, 64, 2 }, { 48000.0, 512, 2 }, { 96000.0, 1024, 2 }, { 192000.0, 17, 2 }, { 48000.0, 256, 1 } };

    RawModule module (bundlePath());
    ASSERT_NE (module.factory(), nullptr) << module.error();
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (42);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.prepared) + " samples, " + juce::String (c.channels) + " ch");
        RawProcessor processor (module, c.rate, c.prepared, c.channels);
        ASSERT_TRUE (processor.isReady());

        // No size here exceeds the prepared one: 64 gives 64, 1, 33 and 64. The full size comes
        // back last, to follow the short blocks.
        for (int size : { c.prepared, 1, c.prepared / 2 + 1, c.prepared })
        {
            juce::AudioBuffer<float> buffer (c.channels, size);
            for (int block = 0; block < 50; ++block)
            {
                fillNoise (buffer, random);
                // Counting starts after the buffer is filled, so the noise stays out of the count.
                AllocationCounter allocations;
                const auto result = processor.process (buffer.getArrayOfWritePointers(), size);
                // Read before the assertions, so that nothing they allocate is counted.
                const auto allocated = allocations.count();
                ASSERT_EQ (result, Steinberg::kResultOk);
                ASSERT_EQ (allocated, 0) << "block of " << size;
                ASSERT_TRUE (allFinite (buffer));
            }
        }

        // Pitched repeats (a state with every repeat an octave up, then every repeat a fifth
        // down, then none pitched): shifters start, switch and ring out, still without allocating.
        for (int pitch : { 12, -7, 0 })
        {
            // Building and loading the state happen outside the counter and may allocate; only the
            // blocks after it may not. The level curve is left at its default here.
            ASSERT_EQ (processor.loadState (stateWith ({ { "repeatsL", 8 } }, false, pitch)), Steinberg::kResultOk);
            juce::AudioBuffer<float> buffer (c.channels, c.prepared);
            // Small blocks need more rounds to cover about 8192 samples: 17 gives 481 blocks and
            // 64 gives 128. Larger ones still run at least 20, so 1024 gives 20 and not 8.
            for (int block = 0; block < std::max (20, 8192 / c.prepared); ++block)
            {
                fillNoise (buffer, random);
                AllocationCounter allocations;
                ASSERT_EQ (processor.process (buffer.getArrayOfWritePointers(), c.prepared), Steinberg::kResultOk);
                ASSERT_EQ (allocations.count(), 0) << "pitch " << pitch;
                ASSERT_TRUE (allFinite (buffer));
            }
        }

        // Hosts sometimes send more than they announced; the result must still be sound.
        juce::AudioBuffer<float> large (c.channels, c.prepared * 3 + 5);
        // The size is no multiple of the prepared one: 512 gives 1541, three full blocks and 5
        // samples over. Allocations are not counted for this block, only the result and finite
        // output are checked.
        fillNoise (large, random);
        EXPECT_EQ (processor.process (large.getArrayOfWritePointers(), large.getNumSamples()), Steinberg::kResultOk);
        EXPECT_TRUE (allFinite (large));
    }
}
