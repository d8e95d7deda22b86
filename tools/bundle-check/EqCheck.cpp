#include "HostedBundle.h"

#include <gtest/gtest.h>

#include <cmath>

// A low cut on the Post EQ shapes the repeats only: the dry half of the mix stays exact.
TEST (HostedAudio, PostEqLowCutLeavesTheDrySignalAlone)
{
    const auto state = stateWith ({ { "sync", 0 }, { "timeL", 100 }, { "repeatsL", 1 }, { "mode", 2 }, { "mix", 50 },
                                    { "post1On", 1 }, { "post1Type", 3 }, { "post1Freq", 1000 }, { "post1Slope", 3 } });

    auto instance = loadBundle (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    loadComponentState (*instance, state);
    instance->prepareToPlay (48000.0, 512);

    const int length = 48000;
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, 0.5f * (float) std::sin (2.0 * M_PI * 50.0 * i / 48000.0));
    const juce::AudioBuffer<float> dry (audio);

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
        instance->processBlock (block, midi);
    }

    float leftOver = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float expectedDry = dry.getSample (0, i) * 0.5f;
        if (i < 4800)
            ASSERT_EQ (audio.getSample (0, i), expectedDry) << i;
        else if (i > 9600)
            leftOver = std::max (leftOver, std::abs (audio.getSample (0, i) - expectedDry));
    }
    // A 50 Hz repeat through a 48 dB/oct cut at 1 kHz: more than 100 dB down.
    EXPECT_LT (leftOver, 1.0e-4f);
}
