#include "HostedBundle.h"

#include "processor/MirvaneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// A low cut on the Post EQ shapes the repeats only: the dry half of the mix stays exact.
TEST (HostedAudio, PostEqLowCutLeavesTheDrySignalAlone)
{
    MirvaneProcessor settings;
    const auto set = [&] (const juce::String& id, float plain)
    {
        auto* param = settings.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    };
    set ("sync", 0);
    set ("timeL", 100);
    set ("repeatsL", 1);
    set ("mode", 2);
    set ("mix", 50);
    set ("post1On", 1);
    set ("post1Type", 3);
    set ("post1Freq", 1000);
    set ("post1Slope", 3);
    LevelCurve flat;
    flat.fill (1.0f);
    settings.setCurve (flat.data(), -1);
    juce::MemoryBlock state;
    settings.getStateInformation (state);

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
