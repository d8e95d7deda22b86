#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Two bars of a 120 BPM loop at `rate`: kick on the beats, snare on two and four, closed hats on
// the eighths; the right channel `rightGain` times the left.
inline juce::AudioBuffer<float> drumLoop (double rate, float gain = 1.0f, float rightGain = 1.0f)
{
    constexpr double twoPi = 6.283185307179586;
    const int beat = (int) (rate * 0.5);
    juce::AudioBuffer<float> loop (2, beat * 8);
    loop.clear();
    juce::Random random (7);
    for (int b = 0; b < 8; ++b)
        for (int i = 0; i < beat; ++i)
        {
            const double t = i / rate;
            float x = (float) (0.9 * std::exp (-t * 18.0) * std::sin (twoPi * (50.0 + 90.0 * std::exp (-t * 40.0)) * t));
            if (b % 2 == 1)
                x += (float) (0.5 * std::exp (-t * 25.0)) * (random.nextFloat() * 2.0f - 1.0f);
            const double hatT = i < beat / 2 ? t : t - 0.25;
            x += (float) (0.12 * std::exp (-hatT * 120.0)) * (random.nextFloat() * 2.0f - 1.0f);
            for (int c = 0; c < 2; ++c)
                loop.setSample (c, b * beat + i, gain * x * (c == 0 ? 1.0f : rightGain));
        }
    return loop;
}
