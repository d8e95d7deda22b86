#include "FrameShift.h"

#include "PhaseAdvance.h"
#include "FrameShiftParts.h"
#include "FramePeaks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace spectral
{
namespace
{
// The angle each region turns by. Carried on from the last frame, a region turns by its
// frequency's move over the hop, so its partial sounds at the new frequency. While an onset is
// in the frame, the regions of its new sound take the angle that keeps it in its place: their
// move in bins times the onset's distance from the centre, as a delay would turn them.
void chooseAngles (const Frame& f, FrameOnset onset) noexcept
{
    auto& s = f.scratch;
    const auto& g = f.geometry;
    const double hopOverFft = (double) g.hop / g.fftSize;
    const double perOnset = -twoPi * onset.offset / g.fftSize;
    size_t nextPartial = 0;
    for (size_t i = 0; i < s.peaks.size(); ++i)
    {
        const bool partial = nextPartial < s.partials.size() && (size_t) s.partials[nextPartial] == i;
        nextPartial += partial ? 1 : 0;
        const auto k = (size_t) s.peaks[i];
        const double move = (g.factor - 1.0) * s.frequencies[i];
        const bool fresh = holdsOnset (f, onset, (int) k);
        s.freshPeaks[i] = fresh;
        if (fresh || ! f.history.started)
            s.angles[i] = wrappedAngle ((partial ? move : std::round (move)) * perOnset);
        else
        {
            // The peak's own bin's turns over the hop, whole ones too (the factor does not keep
            // them whole), plus the turn measured beyond them.
            s.angles[i] = wrappedAngle (f.history.angles[k] + (g.factor - 1.0) * (twoPi * (double) k * hopOverFft + s.peakOffsets[i]));
        }
    }
    unitPhasors (s.angles.data(), (int) s.peaks.size(), s.rotations.data());
}

// The whole bins by which peak i's region moves: those nearest its peak's move.
int binMove (const Frame& f, size_t i) noexcept
{
    return (int) std::lround ((f.geometry.factor - 1.0) * f.scratch.frequencies[i]);
}

// Moves each peak's region of what is left, turned by its angle, by the whole bins nearest its
// peak's move. Each region reads its own bins only: between close peaks, outputs made to meet
// where neighbouring moves differ spread a note that starts among others into the regions of
// the ones ringing on, and bring it in early.
void moveRegions (const Frame& f, int used, bool binByBin) noexcept
{
    auto& s = f.scratch;
    const auto& g = f.geometry;
    int start = 0;
    for (size_t i = 0; i < s.peaks.size(); ++i)
    {
        int end = used;
        if (i + 1 < s.peaks.size())
        {
            float lowest = std::numeric_limits<float>::max();
            for (int k = s.peaks[i] + 1; k < s.peaks[i + 1]; ++k)
            {
                const float p = s.power[(size_t) k];
                end = p < lowest ? k : end;
                lowest = std::min (p, lowest);
            }
        }
        std::fill (f.history.angles.begin() + start, f.history.angles.begin() + end, s.angles[i]);
        // A note's partials move whole: bin by bin they would be squeezed or stretched around
        // the onset and move its sound in time. A flat onset (onsetIsFlat) goes bin by bin.
        const bool pulled = s.freshPeaks[i] && binByBin;
        std::fill (s.freshBins.begin() + start, s.freshBins.begin() + end, (unsigned char) pulled);
        const int move = binMove (f, i);
        const int from = std::max (start, -move);
        const int to = pulled ? from : std::min ({ end, g.outputBins - move, used });
        const auto rotation = s.rotations[i];
        for (int c = 0; c < f.channels; ++c)
            if (f.live (c))
            {
                const std::complex<float>* residual = s.residual[(size_t) c].data();
                std::complex<float>* out = f.out[c];
                for (int k = from; k < to; ++k)
                    out[k + move] += residual[k] * rotation;
            }
        start = end;
    }
}

// The band read ends at the input's last bin: a hard edge there would ring in time wherever
// the regions move it, so the last twentieth of what is left fades out.
void fadeBandEdge (const Frame& f, int used) noexcept
{
    const int fade = std::max (1, used / 20);
    for (int k = std::max (0, used - fade); k < used; ++k)
    {
        const auto gain = (float) (0.5 + 0.5 * std::cos (0.5 * twoPi * (k - (used - fade) + 0.5) / fade));
        for (int c = 0; c < f.channels; ++c)
            if (f.live (c))
                f.scratch.residual[(size_t) c][(size_t) k] *= gain;
    }
}

// A frame is made of the bins it reads, so its energy is bounded by theirs. Regions and
// partials move whole and keep their energy, and so does an onset placed bin by bin; shifting
// down, neighbouring regions land on each other and at most double it. The bound is twice that,
// which no right frame comes near: more (or anything not finite) comes from a measure gone
// wrong, and is scaled back to the bound (or silenced) rather than heard as a burst.
constexpr double maxEnergyGain = 4.0;

void boundEnergy (const Frame& f, int used) noexcept
{
    double input = 0.0, output = 0.0;
    for (int k = 0; k < used; ++k)
        input += f.scratch.power[(size_t) k];
    const int bins = f.geometry.fftSize / 2 + 1;
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
            for (int k = 0; k < bins; ++k)
                output += std::norm (f.out[c][k]);
    if (output <= maxEnergyGain * input)
        return;
    const auto gain = std::isfinite (output) ? (float) std::sqrt (maxEnergyGain * input / output) : 0.0f;
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
            for (int k = 0; k < bins; ++k)
                f.out[c][k] = gain * f.out[c][k];
}

// The next frame measures its phases against this one's, its partials against their shares.
void remember (const Frame& f, int used) noexcept
{
    auto& s = f.scratch;
    for (int c = 0; c < f.channels; ++c)
    {
        auto& previous = f.history.previous[(size_t) c];
        if (! f.live (c))
        {
            std::fill (previous.begin(), previous.end(), std::complex<float> {});
            continue;
        }
        std::copy (f.in[c], f.in[c] + used, previous.begin());
        for (const int i : s.partials)
            previous[(size_t) s.peaks[(size_t) i]] = s.shares[(size_t) c][(size_t) i];
    }
    std::copy (s.power.begin(), s.power.begin() + used, f.history.power.begin());
    f.history.partialBins.clear();
    for (const int i : s.partials)
        f.history.partialBins.push_back (s.peaks[(size_t) i]);
    f.history.started = true;
}
} // namespace
} // namespace spectral


void ShiftHistory::allocate (int bins)
{
    for (auto& channel : previous)
        channel.assign ((size_t) bins, {});
    angles.assign ((size_t) bins, 0.0f);
    power.assign ((size_t) bins, 0.0f);
    beforeOnset.assign ((size_t) bins, 0.0f);
    binFrequencies.assign ((size_t) bins, -1.0f);
    partialBins.clear();
    partialBins.reserve ((size_t) bins / 2 + 1);
    started = false;
}

void ShiftHistory::clear() noexcept
{
    for (auto& channel : previous)
        std::fill (channel.begin(), channel.end(), std::complex<float> {});
    std::fill (angles.begin(), angles.end(), 0.0f);
    std::fill (power.begin(), power.end(), 0.0f);
    std::fill (beforeOnset.begin(), beforeOnset.end(), 0.0f);
    std::fill (binFrequencies.begin(), binFrequencies.end(), -1.0f);
    partialBins.clear();
    started = false;
}

void ShiftHistory::markOnset() noexcept
{
    std::copy (power.begin(), power.end(), beforeOnset.begin());
}

std::size_t ShiftHistory::bytes() const
{
    std::size_t total = (angles.capacity() + power.capacity() + beforeOnset.capacity() + binFrequencies.capacity()) * sizeof (float)
                        + partialBins.capacity() * sizeof (int);
    for (const auto& channel : previous)
        total += channel.capacity() * sizeof (std::complex<float>);
    return total;
}

void ShiftScratch::allocate (int bins)
{
    const auto perPeak = (size_t) bins / 2 + 1;  // peaks stand at least two bins apart
    power.assign ((size_t) bins, 0.0f);
    peaks.clear();
    peaks.reserve (perPeak);
    for (auto* list : { &partials, &everyPeak, &turnBins, &foundPeaks })
    {
        list->clear();
        list->reserve (perPeak);
    }
    turnBins.resize (perPeak);
    for (auto* list : { &steadyBins, &joinedPeaks })
    {
        list->clear();
        list->reserve ((size_t) bins);
    }
    foundPeaks.reserve ((size_t) bins);
    everyBin.resize ((size_t) bins);
    for (int k = 0; k < bins; ++k)
        everyBin[(size_t) k] = k;
    binTurns.assign ((size_t) bins, {});
    binOffsets.assign ((size_t) bins, 0.0f);
    measured.assign (perPeak, 0);
    freshPeaks.assign (perPeak, 0);
    freshBins.assign ((size_t) bins, 0);
    steadyMask.assign ((size_t) bins, 0);
    pullBins.assign ((size_t) bins, 0);
    pullSources.assign ((size_t) bins, 0);
    pullAngles.assign ((size_t) bins, 0.0f);
    pullTurns.assign ((size_t) bins, {});
    for (auto* list : { &shapeFrequencies, &frequencies, &offsets, &peakOffsets, &angles, &reach })
        list->assign (perPeak, 0.0f);
    turns.assign (perPeak, {});
    rotations.assign (perPeak, {});
    for (auto& channel : shares)
        channel.assign (perPeak, {});
    for (auto& channel : residual)
        channel.assign ((size_t) bins, {});
}

std::size_t ShiftScratch::bytes() const
{
    std::size_t total = (power.capacity() + shapeFrequencies.capacity() + frequencies.capacity() + offsets.capacity()
                         + peakOffsets.capacity() + angles.capacity() + reach.capacity()) * sizeof (float)
                        + (peaks.capacity() + partials.capacity() + everyPeak.capacity() + turnBins.capacity() + foundPeaks.capacity() + pullBins.capacity() + pullSources.capacity()
                           + steadyBins.capacity() + everyBin.capacity() + joinedPeaks.capacity()) * sizeof (int)
                        + binTurns.capacity() * sizeof (std::complex<float>) + binOffsets.capacity() * sizeof (float)
                        + measured.capacity() + freshPeaks.capacity() + freshBins.capacity() + steadyMask.capacity() * sizeof (int) + pullAngles.capacity() * sizeof (float)
                        + pullTurns.capacity() * sizeof (std::complex<float>)
                        + (turns.capacity() + rotations.capacity()) * sizeof (std::complex<float>);
    for (int c = 0; c < ShiftHistory::maxChannels; ++c)
        total += (shares[(size_t) c].capacity() + residual[(size_t) c].capacity()) * sizeof (std::complex<float>);
    return total;
}

void shiftSpectrum (const std::complex<float>* const* in, std::complex<float>* const* out, int channels,
                    const ShiftGeometry& geometry, FrameOnset onset, ShiftHistory& history, ShiftScratch& scratch) noexcept
{
    using namespace spectral;
    const Frame f { in, out, std::min (channels, (int) ShiftHistory::maxChannels), geometry, history, scratch };
    const int used = std::min (geometry.inputBins, (int) history.power.size());
    auto& s = scratch;
    std::fill (s.power.begin(), s.power.begin() + used, 0.0f);
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
        {
            std::fill (out[c], out[c] + geometry.fftSize / 2 + 1, std::complex<float> {});
            for (int k = 0; k < used; ++k)
                s.power[(size_t) k] += std::norm (in[c][k]);
        }

    s.partialShare = 0.0f;
    findPeaks (s.power, used, s.foundPeaks);
    addSteadyBins (f, onset, used);
    joinTrackedPartials (f, used);
    s.partials.clear();
    if (! s.peaks.empty())
    {
        interpolatePeaks (s.power, used, s.peaks, s.shapeFrequencies.data());
        // Every peak's frequency from its bins; then the partials' from their own shares, free
        // of their neighbours' skirts, which would wobble their phase at the beat.
        std::copy (s.shapeFrequencies.begin(), s.shapeFrequencies.begin() + (long) s.peaks.size(), s.frequencies.begin());
        std::fill (s.measured.begin(), s.measured.begin() + (long) s.peaks.size(), (unsigned char) 0);
        const double offsetPerBin = twoPi * geometry.hop / geometry.fftSize;
        for (size_t i = 0; i < s.peaks.size(); ++i)
            s.peakOffsets[i] = (float) ((s.shapeFrequencies[i] - s.peaks[i]) * offsetPerBin);
        s.everyPeak.resize (s.peaks.size());
        for (size_t i = 0; i < s.peaks.size(); ++i)
            s.everyPeak[i] = (int) i;
        if (history.started)
            measureFrequencies (f, nullptr, s.everyPeak);
        findPartials (f, onset, s.partials);
        if (! s.partials.empty())
        {
            // The last measure is of the shares the next frame measures against.
            separatePartials (f, s.partials, 2);
            measureFrequencies (f, &s.shares, s.partials);
            separatePartials (f, s.partials, 1);
            measureFrequencies (f, &s.shares, s.partials);
        }
        chooseAngles (f, onset);
        chooseReaches (f, used);
        takeOutPartials (f, used);
        fadeBandEdge (f, used);
        moveRegions (f, used, onset.present && onsetIsFlat (f, onset, used));
        placeOnsetBins (f, onset, used);
        placePartials (f);
        boundEnergy (f, used);
    }
    remember (f, used);
}
