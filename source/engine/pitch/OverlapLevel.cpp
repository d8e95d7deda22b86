#include "OverlapLevel.h"

#include <algorithm>
#include <cmath>

void OverlapLevel::prepare (const std::vector<float>& windowProduct, int interval)
{
    const int length = (int) windowProduct.size();
    selfWeights.assign ((size_t) length, 0.0f);
    priorWeights.assign ((size_t) length, 0.0f);
    double selfSum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // Sample i of this frame is sample i + m * interval of the frame m intervals before it.
        double earlier = 0.0;
        for (int j = i + interval; j < length; j += interval)
            earlier += windowProduct[(size_t) j];
        const double w = windowProduct[(size_t) i];
        selfWeights[(size_t) i] = (float) (w * w);
        priorWeights[(size_t) i] = (float) (w * earlier);
        selfSum += w * w;
    }
    // Frames that share nothing add their energies: over one interval, the products' squares
    // sum to selfSum / interval where in step the products themselves sum to one.
    maxGain = selfSum > 0.0 ? (float) std::sqrt (interval / selfSum) : 1.0f;
}

float overlapGain (FrameOverlap frame, float maxGain) noexcept
{
    // Up to this share of partials a frame is made up for fully, from the next on not at all.
    constexpr float fullBelow = 0.25f, noneFrom = 0.75f;
    const float weight = std::clamp ((noneFrom - frame.partialShare) / (noneFrom - fullBelow), 0.0f, 1.0f);
    const double self = frame.self, prior = frame.prior;
    if (weight == 0.0f || ! (self > 0.0) || ! (frame.inSelf > 0.0))
        return 1.0f;
    // g^2 self + 2 g prior = self (1 + 2 inPrior / inSelf): the frame adds what it would in step.
    const double wanted = self + 2.0 * self * frame.inPrior / frame.inSelf;
    const double gain = (-prior + std::sqrt (std::max (0.0, prior * prior + self * wanted))) / self;
    if (! std::isfinite (gain))
        return 1.0f;
    return 1.0f + weight * ((float) std::clamp (gain, 1.0, (double) maxGain) - 1.0f);
}
