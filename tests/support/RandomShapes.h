#pragma once

#include "processor/MirvaneProcessor.h"

// Draws a random level curve and random pitch steps into a random channel choice (both,
// left or right), as a user scribbling in the repeat view would.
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
}
