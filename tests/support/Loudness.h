#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// Integrated loudness after ITU-R BS.1770-4, in LUFS, of samples [start, end) of a stereo (or
// mono) buffer at 48 kHz: K-weighting, 400 ms blocks every 100 ms, the absolute gate at -70 LUFS
// and the relative gate 10 LU below. Differences of two such figures are in LU.
inline double integratedLoudness (const juce::AudioBuffer<float>& audio, int start, int end)
{
    struct Biquad
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
        double run (double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    const int block = 19200, step = 4800;  // 400 ms and 100 ms at 48 kHz
    std::vector<double> blockPower;
    std::vector<std::vector<double>> weighted ((size_t) audio.getNumChannels());
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        Biquad shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
        Biquad highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
        for (int i = start; i < end; ++i)
        {
            const double y = highPass.run (shelf.run (audio.getSample (c, i)));
            weighted[(size_t) c].push_back (y * y);
        }
    }
    for (int from = 0; from + block <= end - start; from += step)
    {
        double power = 0.0;
        for (const auto& channel : weighted)
            for (int i = from; i < from + block; ++i)
                power += channel[(size_t) i] / block;
        blockPower.push_back (power);
    }
    const auto loudnessOf = [] (double power) { return -0.691 + 10.0 * std::log10 (std::max (power, 1.0e-20)); };
    const auto gatedMean = [&] (double gate) {
        double sum = 0.0;
        int count = 0;
        for (double p : blockPower)
            if (loudnessOf (p) > gate)
            {
                sum += p;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };
    const double relativeGate = loudnessOf (gatedMean (-70.0)) - 10.0;
    return loudnessOf (gatedMean (std::max (-70.0, relativeGate)));
}
