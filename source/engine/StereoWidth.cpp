/*
 * Sets the stereo width of a block in place by scaling its side signal, and in imager mode adds a
 * filtered multi-tap copy of the mid to the side. process() picks the plain or the imager path;
 * both ramp from the same previousWidth, so switching between them does not restart the ramp.
 * prepare() sizes the ring of past mid samples and designs the high-pass that the imager path
 * needs.
 */
#include "StereoWidth.h"

#include "eq/EqBand.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double tapMs[StereoWidth::numTaps] = { 7.4, 9.91, 13.38, 13.8, 15.75, 16.16, 16.71, 16.84, 17.58, 17.59, 19.49 };
constexpr float tapGains[StereoWidth::numTaps] = { 0.279f, 0.256f, 0.241f, -0.363f, -0.392f, -0.328f,
                                                   0.247f, 0.295f, -0.358f, -0.276f, -0.229f };
// Has to exceed the longest tap, 19.49 ms, or a masked read would wrap round onto newer samples.
constexpr double ringSeconds = 0.025;
} // namespace

void StereoWidth::prepare (double sampleRate)
{
    // The ring is rounded up to a power of two so an index wraps with a mask: 48 kHz asks for 1200
    // samples and gets 2048, mask 2047.
    const int minimum = std::max (1, (int) (ringSeconds * sampleRate));
    int length = 1;
    while (length < minimum)
        length <<= 1;
    ring.assign ((size_t) length, 0.0f);
    mask = length - 1;

    for (int k = 0; k < numTaps; ++k)
        tapDelays[(size_t) k] = (int) std::lround (tapMs[k] * 0.001 * sampleRate);

    // Slope 1 designs a single second-order section, so sections[0] is the whole filter. A steeper
    // slope would need more sections and more memories.
    EqBand lowCut;
    lowCut.on = true;
    lowCut.type = lowCutBand;
    lowCut.freq = 250.0f;
    lowCut.q = 0.7071f;
    lowCut.slope = 1;
    EqBandCoefficients sections {};
    designEqBand (lowCut, sampleRate, sections);
    highPass = sections[0];

    clearHistory();
    previousWidth = 1.0f;
    wasActive = false;
}

void StereoWidth::clearHistory() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
    highPassMemory = {};
}

void StereoWidth::process (float* left, float* right, int numSamples, float width, bool imager) noexcept
{
    // Until prepare() has run the ring is empty, and the plain path, which never reads it, takes
    // over.
    if (imager && ! ring.empty())
        processImager (left, right, numSamples, width);
    else
        processPlain (left, right, numSamples, width);
}

void StereoWidth::processPlain (float* left, float* right, int numSamples, float width) noexcept
{
    // A width that moves ramps across the block, so automating it never steps. At a steady
    // 100 % mid and side add back up to the input: skip the arithmetic and its rounding.
    const float startWidth = previousWidth;
    if (startWidth != width)
    {
        for (int m = 0; m < numSamples; ++m)
        {
            // Counting from m + 1 makes the last sample land on the new width: from 1 to 2 over
            // four samples, w is 1.25, 1.5, 1.75 and 2.
            const float w = startWidth + (width - startWidth) * (float) (m + 1) / (float) numSamples;
            const float mid = (left[m] + right[m]) * 0.5f;
            const float side = (left[m] - right[m]) * 0.5f * w;
            left[m] = mid + side;
            right[m] = mid - side;
        }
    }
    else
    {
        for (int m = 0; width != 1.0f && m < numSamples; ++m)
        {
            const float mid = (left[m] + right[m]) * 0.5f;
            const float side = (left[m] - right[m]) * 0.5f * width;
            left[m] = mid + side;
            right[m] = mid - side;
        }
    }

    // Leaving the imager: it starts from silence the next time it is switched on.
    if (wasActive)
    {
        clearHistory();
        wasActive = false;
    }
    previousWidth = width;
}

void StereoWidth::processImager (float* left, float* right, int numSamples, float width) noexcept
{
    wasActive = true;
    const float startWidth = previousWidth;
    previousWidth = width;

    for (int m = 0; m < numSamples; ++m)
    {
        const float w = startWidth + (width - startWidth) * (float) (m + 1) / (float) numSamples;
        const float mid = (left[m] + right[m]) * 0.5f;
        ring[(size_t) writeIndex] = mid;

        float decorrelated = 0.0f;
        // The mask also wraps negative positions: with writeIndex 3, a delay of 10 and mask 2047,
        // -7 becomes 2041.
        for (int k = 0; k < numTaps; ++k)
            decorrelated += tapGains[k] * ring[(size_t) ((writeIndex - tapDelays[(size_t) k]) & mask)];
        writeIndex = (writeIndex + 1) & mask;

        const auto highPassed = (float) processBiquad (highPass, highPassMemory, (double) decorrelated);
        // The decorrelated part fades in with the width above 1: half at 1.5, full at 2, none at 1
        // or below. The ring and filter run at every width, so their history is current when the
        // width rises.
        const float side = highPassed * std::max (w - 1.0f, 0.0f) + w * (left[m] - right[m]) * 0.5f;
        left[m] = mid + side;
        right[m] = mid - side;
    }
}
