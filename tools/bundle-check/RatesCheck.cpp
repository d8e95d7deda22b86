/*
 * Plays an impulse through one hosted instance per sample rate, prepared and released again for
 * each block size, and looks for the first sample that is not zero. The state is loaded once per
 * instance, so it has to survive those rounds, and sound left over from one round would show up as
 * an early repeat in the next.
 */
#include "HostedBundle.h"

#include <gtest/gtest.h>

#include <cmath>

// Every common rate with block sizes from 1 to 4096: the output stays finite and the first
// repeat of a 100 ms delay arrives exactly 100 ms after the impulse.
TEST (HostedAudio, RatesAndBlockSizes)
{
    const auto state = stateWith ({ { "sync", 0 }, { "timeL", 100 }, { "repeatsL", 3 }, { "mode", 2 }, { "mix", 100 } });

    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        auto instance = loadBundle (rate, 4096);
        ASSERT_NE (instance, nullptr);
        loadComponentState (*instance, state);

        for (int blockSize : { 1, 17, 64, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            instance->prepareToPlay (rate, blockSize);

            const int firstRepeat = (int) std::lround (rate * 0.1);
            // The 600 samples beyond the first repeat stop short of the second: at 22050 Hz the
            // repeats fall on 2205 and 4410, and the buffer ends at 2805.
            juce::AudioBuffer<float> audio (2, firstRepeat + 600);
            audio.clear();
            audio.setSample (0, 0, 1.0f);
            audio.setSample (1, 0, 1.0f);

            juce::MidiBuffer midi;
            for (int start = 0; start < audio.getNumSamples(); start += blockSize)
            {
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                                std::min (blockSize, audio.getNumSamples() - start));
                instance->processBlock (block, midi);
            }

            int first = -1;
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (audio.getSample (0, i)) && std::isfinite (audio.getSample (1, i)));
                // The scan starts at sample 0, where the impulse went in, so any dry signal left
                // at full mix would be found first and fail the check.
                if (first < 0 && audio.getSample (0, i) != 0.0f)
                    first = i;
            }
            EXPECT_EQ (first, firstRepeat);
            EXPECT_EQ (audio.getSample (0, firstRepeat), 1.0f);
            instance->releaseResources();
        }
    }
}
