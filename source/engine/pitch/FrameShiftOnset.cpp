#include "FrameShiftParts.h"

#include "PhaseAdvance.h"
#include "FramePeaks.h"
#include "engine/FastLog.h"

#include <algorithm>
#include <cmath>

namespace spectral
{
bool onsetIsFlat (const Frame& f, FrameOnset onset, int used) noexcept
{
    constexpr double flatness = 0.4;
    double logSum = 0.0, sum = 0.0;
    int count = 0;
    for (int k = 0; k < used; ++k)
        if (holdsOnset (f, onset, k) && f.scratch.power[(size_t) k] > silentPower)
        {
            logSum += fastLog (f.scratch.power[(size_t) k]);
            sum += f.scratch.power[(size_t) k];
            ++count;
        }
    return count > 0 && std::exp (logSum / count) > flatness * sum / count;
}

void placeOnsetBins (const Frame& f, FrameOnset onset, int used) noexcept
{
    auto& s = f.scratch;
    const auto& g = f.geometry;
    if (! onset.present || std::find (s.freshBins.begin(), s.freshBins.begin() + used, (unsigned char) 1) == s.freshBins.begin() + used)
        return;
    const double perOnset = -twoPi * onset.offset / g.fftSize;
    const bool up = g.factor >= 1.0;
    // Pairs of (output bin, input bin), in rising order of both.
    int count = 0;
    const int pairs = up ? g.outputBins : used;
    for (int n = 0; n < pairs; ++n)
    {
        const int j = up ? n : (int) std::lround (n * g.factor);
        const int k = up ? (int) std::lround (n / g.factor) : n;
        if (j < g.outputBins && k < used && s.freshBins[(size_t) k])
        {
            s.pullBins[(size_t) count] = j;
            s.pullSources[(size_t) count] = k;
            s.pullAngles[(size_t) count++] = wrappedAngle ((j - k) * perOnset);
        }
    }
    unitPhasors (s.pullAngles.data(), count, s.pullTurns.data());
    // The frame keeps the energy of the bins it reads, as its moved regions do, so an onset is
    // as loud against the sound after it as it was: shifting up, each input bin feeds as many
    // output bins as the factor; shifting down, the bins that meet add as sounds out of step do.
    const auto spread = (float) (up ? 1.0 / std::sqrt (g.factor) : 1.0);
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
            for (int n = 0; n < count;)
            {
                const int j = s.pullBins[(size_t) n];
                std::complex<float> sum;
                int meeting = 0;
                for (; n < count && s.pullBins[(size_t) n] == j; ++n, ++meeting)
                    sum += s.residual[(size_t) c][(size_t) s.pullSources[(size_t) n]] * s.pullTurns[(size_t) n];
                f.out[c][j] += sum * (up ? spread : 1.0f / std::sqrt ((float) meeting));
            }
}
} // namespace spectral
