#include "HostedBundle.h"

#include "processor/MirvaneProcessor.h"

#include <gtest/gtest.h>

// Four full-level repeats of 100 ms in Digital mode, through the real bundle: the wet signal
// of an impulse is four exact copies at the repeat times.
TEST (HostedAudio, ImpulseGivesFourExactCopies)
{
    MirvaneProcessor settings;
    const auto set = [&] (const char* id, float plain)
    {
        auto* param = settings.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    };
    set ("sync", 0);
    set ("timeL", 100);
    set ("repeatsL", 4);
    set ("mode", 2);
    set ("mix", 100);
    LevelCurve flat;
    flat.fill (1.0f);
    settings.setCurve (flat.data(), -1);
    juce::MemoryBlock state;
    settings.getStateInformation (state);

    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto instance = loadBundle (rate, 512);
        ASSERT_NE (instance, nullptr);
        loadComponentState (*instance, state);
        instance->prepareToPlay (rate, 512);

        const int step = (int) std::lround (rate * 0.1);
        juce::AudioBuffer<float> audio (2, step * 5);
        audio.clear();
        audio.setSample (0, 0, 1.0f);
        audio.setSample (1, 0, 1.0f);

        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, std::min (512, audio.getNumSamples() - start));
            instance->processBlock (block, midi);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const bool onRepeat = i > 0 && i % step == 0 && i / step <= 4;
                ASSERT_EQ (audio.getSample (c, i), onRepeat ? 1.0f : 0.0f) << "channel " << c << " sample " << i;
            }
        instance->releaseResources();
    }
}
