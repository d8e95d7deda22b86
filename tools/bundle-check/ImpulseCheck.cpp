#include "HostedBundle.h"

#include <gtest/gtest.h>

namespace
{
// An impulse on both channels followed by silence, `length` samples in all, played through a
// freshly loaded bundle with `state`, in 512-sample blocks.
juce::AudioBuffer<float> impulseThroughBundle (const juce::MemoryBlock& state, double rate, int length)
{
    auto instance = loadBundle (rate, 512);
    if (instance == nullptr)
    {
        ADD_FAILURE() << "the bundle did not load";
        juce::AudioBuffer<float> silence (2, length);
        silence.clear();
        return silence;
    }
    loadComponentState (*instance, state);
    return playImpulse (*instance, rate, length);
}
} // namespace

// Four full-level repeats of 100 ms in Digital mode, through the real bundle: the wet signal
// of an impulse is four exact copies at the repeat times.
TEST (HostedAudio, ImpulseGivesFourExactCopies)
{
    const auto state = stateWith ({ { "sync", 0 }, { "timeL", 100 }, { "repeatsL", 4 }, { "mode", 2 }, { "mix", 100 } });

    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const int step = (int) std::lround (rate * 0.1);
        const auto audio = impulseThroughBundle (state, rate, step * 5);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const bool onRepeat = i > 0 && i % step == 0 && i / step <= 4;
                ASSERT_EQ (audio.getSample (c, i), onRepeat ? 1.0f : 0.0f) << "channel " << c << " sample " << i;
            }
    }
}

// One repeat an octave up, 100 ms after an impulse: through the shifter it still arrives at
// its own time, as one sharp click.
TEST (HostedAudio, OctaveUpRepeatArrivesAtItsTime)
{
    const auto state = stateWith ({ { "sync", 0 }, { "timeL", 100 }, { "repeatsL", 1 }, { "mode", 2 }, { "mix", 100 } }, true, 12);

    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const auto audio = impulseThroughBundle (state, rate, (int) (rate * 0.3));

        for (int c = 0; c < 2; ++c)
        {
            const auto* samples = audio.getReadPointer (c);
            const auto loudest = std::max_element (samples + 1, samples + audio.getNumSamples(),
                                                   [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_NEAR ((double) (loudest - samples), rate * 0.1, rate * 0.0005) << "channel " << c;
            EXPECT_GT (std::abs (*loudest), 0.2f) << "channel " << c;
        }
    }
}
