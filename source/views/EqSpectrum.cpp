#include "EqSpectrum.h"

#include "engine/FastLog.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float fallPerAnalysis = 1.0f / 3.0f;  // dB, about 20 dB a second at 60 analyses a second
constexpr float binScale = 1.0f / 2048.0f;      // a full-scale sine's bin (about 4096) reads +6 dB
constexpr int discardChunk = 4096;

// 10 log10 (x) for a positive, normal x. Every bin is turned into decibels at every analysis,
// and the library's logarithm cost as much as the transform.
float decibelsOfPower (float x) noexcept
{
    constexpr float decibelsPerNeper = 4.3429448190325182f;  // 10 / ln 10
    return decibelsPerNeper * fastLog (x);
}
} // namespace

EqSpectrum::EqSpectrum()
    : ring ((size_t) size, 0.0f),
      discarded ((size_t) discardChunk, 0.0f),
      spectrum ((size_t) bins, silent),
      window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, true),
      scratch (size),
      transform (size, scratch)
{
}

void EqSpectrum::take (AnalyserFifo& fifo) noexcept
{
    // The FIFO hands its samples out oldest first; the ring keeps the newest 8192.
    while (const int got = fifo.pull (ring.data() + ringWrite, size - ringWrite))
        ringWrite = (ringWrite + got) % size;
}

void EqSpectrum::discard (AnalyserFifo& fifo) noexcept
{
    while (fifo.pull (discarded.data(), discardChunk) > 0)
    {
    }
}

void EqSpectrum::analyse() noexcept
{
    float* time = transform.timeData();
    std::copy (ring.begin() + ringWrite, ring.end(), time);
    std::copy (ring.begin(), ring.begin() + ringWrite, time + (size - ringWrite));
    window.multiplyWithWindowingTable (time, (size_t) size);
    transform.forward();

    const auto* binsOut = transform.bins();
    for (int k = 1; k < bins; ++k)
    {
        const float db = decibelsOfPower (std::norm (binsOut[k]) * (binScale * binScale) + 1.0e-18f);
        spectrum[(size_t) k] = std::max (db, spectrum[(size_t) k] - fallPerAnalysis);
    }
}

void EqSpectrum::clear() noexcept
{
    std::fill (spectrum.begin(), spectrum.end(), silent);
}

float EqSpectrum::displayLevel (int k) const
{
    return std::max (spectrum[(size_t) std::clamp (k, 1, bins - 1)], floorDb);
}
