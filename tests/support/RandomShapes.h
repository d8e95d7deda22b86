#pragma once

#include "processor/MirvaneProcessor.h"

// Draws a random level curve, random pitch steps and (half the time) random pans and tones into
// a random channel choice (both, left or right), as a user scribbling in the repeat view would.
inline void drawRandomShapes (MirvaneProcessor& processor, juce::Random& random)
{
    LevelCurve curve;
    for (auto& point : curve)
        point = random.nextFloat();
    processor.setCurve (curve.data(), random.nextInt (3) - 1);

    PitchSteps steps;
    for (auto& step : steps)
        step = random.nextInt (49) - 24;
    processor.setPitch (steps.data(), random.nextInt (3) - 1);

    LaneValues pans {}, tones {};
    if (random.nextBool())
        for (int i = 0; i < pitchSlotCount; ++i)
        {
            pans[(size_t) i] = random.nextFloat();
            tones[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
        }
    processor.setPan (pans.data(), random.nextInt (3) - 1);
    processor.setTone (tones.data(), random.nextInt (3) - 1);
}
