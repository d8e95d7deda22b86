#pragma once

#include "Biquad.h"

#include <array>
#include <vector>

// Places the repeats in the stereo field: mid/side width from 0 (mono) to 2, and above 1 an
// imager that adds a decorrelated copy of the mid (its lows removed) to the side only, so
// even a mono source widens while left + right stays exactly twice the mid.
class StereoWidth
{
public:
    static constexpr int numTaps = 11;

    void prepare (double sampleRate);
    void process (float* left, float* right, int numSamples, float width, bool imager) noexcept;

private:
    void processPlain (float* left, float* right, int numSamples, float width) noexcept;
    void processImager (float* left, float* right, int numSamples, float width) noexcept;
    void clearHistory() noexcept;

    std::vector<float> ring;
    int mask = 0;
    int writeIndex = 0;
    std::array<int, numTaps> tapDelays {};
    BiquadCoefficients<double> highPass;
    BiquadState<double> highPassMemory;
    float previousWidth = 1.0f;
    bool wasActive = false;
};
