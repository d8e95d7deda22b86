#include "SpectralShift.h"

#include "PhaseAdvance.h"
#include "SpectralPeaks.h"
#include "engine/FastLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// A peak is a partial when its frequency measured from the phase lies within this many bins of
// its own bin, and within maxShapeDisagreement of what its peak's shape says.
constexpr double maxPartialOffset = 0.6;
constexpr double maxShapeDisagreement = 0.05;
// A partial is taken out and put back as far from its frequency as it takes to leave beyond
// that at most this share of the frame's energy (-80 dB), and at least minKernelReach bins:
// what lies further out moves with the regions there, to the wrong place.
constexpr double tailShare = 1.0e-8;
constexpr int minKernelReach = 2;
// A peak whose power changed more than this many times since the last frame is a sound coming
// or going: put back as a steady partial, it would sound across the whole frame.
constexpr float steadyPowerChange = 2.0f;
// A region holds an onset's new sound when its peak's power grew this many times over what
// the frame before the onset held there.
constexpr float onsetGrowth = 4.0f;

float wrappedAngle (double angle) noexcept
{
    return (float) (angle - twoPi * std::floor (angle / twoPi + 0.5));
}

struct Frame
{
    const std::complex<float>* const* in;
    std::complex<float>* const* out;
    int channels;
    const ShiftGeometry& geometry;
    ShiftHistory& history;
    ShiftScratch& scratch;

    bool live (int c) const noexcept { return in[c] != nullptr; }
};

// Each peak's frequency from how its phase turned since the last frame, summed over the
// channels; `shares` null reads the bins themselves. The turn is kept too: carried on from frame
// to frame, the turns add up to exactly the phase the partial went through.
void measureFrequencies (const Frame& f, const std::array<std::vector<std::complex<float>>, 2>* shares,
                         const std::vector<int>& indices) noexcept
{
    auto& s = f.scratch;
    const auto count = (int) indices.size();
    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t) indices[(size_t) n];
        const int k = s.peaks[i];
        std::complex<float> turn;
        for (int c = 0; c < f.channels; ++c)
            if (f.live (c))
                turn += (shares != nullptr ? (*shares)[(size_t) c][i] : f.in[c][k]) * std::conj (f.history.previous[(size_t) c][(size_t) k]);
        s.turns[(size_t) n] = turn;
        s.turnBins[(size_t) n] = k;
    }
    turnOffsets (s.turns.data(), s.turnBins.data(), count, (double) f.geometry.hop / f.geometry.fftSize, s.offsets.data());
    const double binsPerOffset = f.geometry.fftSize / (twoPi * f.geometry.hop);
    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t) indices[(size_t) n];
        s.measured[i] = std::norm (s.turns[(size_t) n]) > silentPower * silentPower;
        if (s.measured[i])
        {
            s.peakOffsets[i] = s.offsets[(size_t) n];
            s.frequencies[i] = (float) (s.peaks[i] + s.offsets[(size_t) n] * binsPerOffset);
        }
    }
}

// Whether the peak at bin k holds an onset's new sound: it grew well over what was there before.
bool holdsOnset (const Frame& f, FrameOnset onset, int k) noexcept
{
    return onset.present && f.scratch.power[(size_t) k] > onsetGrowth * f.history.beforeOnset[(size_t) k];
}

// The peaks whose phase and shape agree on a frequency near their own bin and whose power holds
// steady. An onset's new sound is none: a click's bins can turn as a partial's do.
void findPartials (const Frame& f, FrameOnset onset, std::vector<int>& partials) noexcept
{
    auto& s = f.scratch;
    partials.clear();
    if (! f.history.started)
        return;
    for (size_t i = 0; i < s.peaks.size(); ++i)
    {
        const double frequency = s.frequencies[i];
        const float now = s.power[(size_t) s.peaks[i]], before = f.history.power[(size_t) s.peaks[i]];
        const bool steady = now < steadyPowerChange * before && before < steadyPowerChange * now;
        if (s.measured[i] && steady && ! holdsOnset (f, onset, s.peaks[i]) && std::abs (frequency - s.peaks[i]) <= maxPartialOffset && std::abs (frequency - s.shapeFrequencies[i]) <= maxShapeDisagreement)
            partials.push_back ((int) i);
    }
}

// What partial i of channel c puts into bin k, given its share of its own bin.
std::complex<float> partialInBin (const ShiftScratch& s, int c, size_t i, int k) noexcept
{
    const float frequency = s.frequencies[i];
    return s.shares[(size_t) c][i] * (windowKernel (frequency - k) / windowKernel (frequency - s.peaks[i]));
}

// Each partial's bin also holds the skirts of its neighbours: take those out, so that every
// partial's own part of its bin is known. Each pass uses the latest shares of the others.
void separatePartials (const Frame& f, const std::vector<int>& partials, int passes) noexcept
{
    auto& s = f.scratch;
    const auto count = partials.size();
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
            for (size_t n = 0; n < count; ++n)
                s.shares[(size_t) c][(size_t) partials[n]] = f.in[c][s.peaks[(size_t) partials[n]]];
    for (int pass = 0; pass < passes; ++pass)
        for (size_t n = 0; n < count; ++n)
        {
            const auto i = (size_t) partials[n];
            const int k = s.peaks[i];
            for (int c = 0; c < f.channels; ++c)
            {
                if (! f.live (c))
                    continue;
                std::complex<float> others;
                for (size_t m = n; m-- > 0 && k - s.peaks[(size_t) partials[m]] < maxKernelReach;)
                    others += partialInBin (s, c, (size_t) partials[m], k);
                for (size_t m = n + 1; m < count && s.peaks[(size_t) partials[m]] - k < maxKernelReach; ++m)
                    others += partialInBin (s, c, (size_t) partials[m], k);
                s.shares[(size_t) c][i] = f.in[c][k] - others;
            }
        }
}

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

// How far each partial's skirt is worth following. Beyond u bins the kernel's power sums to
// about 0.04 u^-5 of its peak's, and a partial's power is 1.5 times its peak's.
void chooseReaches (const Frame& f, int used) noexcept
{
    auto& s = f.scratch;
    double energy = 1.0e-30;
    for (int k = 0; k < used; ++k)
        energy += s.power[(size_t) k];
    for (const int i : s.partials)
    {
        const float own = windowKernel (s.frequencies[(size_t) i] - s.peaks[(size_t) i]);
        double peakPower = 0.0;
        for (int c = 0; c < f.channels; ++c)
            if (f.live (c))
                peakPower += std::norm (s.shares[(size_t) c][(size_t) i] / own);
        const double reach = std::pow (0.04 * 1.5 * peakPower / (tailShare * energy), 0.2);
        s.reach[(size_t) i] = (float) std::clamp (reach, (double) minKernelReach, (double) maxKernelReach - 1.0);
    }
}

// What is left of each channel once every partial is taken out.
void takeOutPartials (const Frame& f, int used) noexcept
{
    auto& s = f.scratch;
    for (int c = 0; c < f.channels; ++c)
    {
        if (! f.live (c))
            continue;
        auto& residual = s.residual[(size_t) c];
        std::copy (f.in[c], f.in[c] + used, residual.begin());
        for (const int i : s.partials)
        {
            const float frequency = s.frequencies[(size_t) i];
            const float reach = s.reach[(size_t) i];
            const auto amplitude = s.shares[(size_t) c][(size_t) i] / windowKernel (frequency - s.peaks[(size_t) i]);
            const int from = std::max (0, (int) std::ceil (frequency - reach));
            const int to = std::min (used - 1, (int) std::floor (frequency + reach));
            for (int k = from; k <= to; ++k)
                residual[(size_t) k] -= amplitude * windowKernel (frequency - k);
            // A low partial's mirror image below 0 Hz reaches up into the first bins too.
            for (int k = 0; k <= std::min (to, (int) std::floor (reach - frequency)); ++k)
                residual[(size_t) k] -= std::conj (amplitude) * windowKernel (frequency + k);
        }
    }
}

// The whole bins by which peak i's region moves: those nearest its peak's move.
int binMove (const Frame& f, size_t i) noexcept
{
    return (int) std::lround ((f.geometry.factor - 1.0) * f.scratch.frequencies[i]);
}

// Where the region of peak i stops reading and the next one starts (bins from `end`, the
// weakest bin between them). Between peaks close together, as in noise, the outputs are made to
// meet: this one reads on past its end, or stops short of it, to where the next one's first bin
// lands, since a bin left empty or filled twice at every seam would sound through the frame.
// Peaks further apart are partials' neighbourhoods, whose valley keeps its bins.
struct Seam
{
    int thisEnd, nextStart;
};
Seam seamBetween (int peak, int nextPeak, int end, int move, int nextMove) noexcept
{
    constexpr int closePeaks = 6;
    constexpr int smallStep = 2;
    const int difference = nextMove - move;
    if (nextPeak - peak > closePeaks || std::abs (difference) > smallStep)
        return { end, end };
    return { end + difference, end };
}

// Whether an onset's new sound is spread evenly over the spectrum (a click, a burst of noise)
// rather than gathered in partials (a note): its power's geometric mean over its arithmetic
// mean, from 1 for a click and about 0.56 for noise down to nearly 0 for a note.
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

// Moves each peak's region of what is left, turned by its angle, by the whole bins nearest its
// peak's move. Neighbouring regions move by different numbers of bins; in a dense spectrum an
// output bin left empty or filled twice at every seam would echo a click across the frame, so
// there the regions' outputs meet (seamBetween).
void moveRegions (const Frame& f, int used, bool binByBin) noexcept
{
    auto& s = f.scratch;
    const auto& g = f.geometry;
    int start = 0, readFrom = 0;
    int move = binMove (f, 0);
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
        const bool last = i + 1 == s.peaks.size();
        const int nextMove = last ? move : binMove (f, i + 1);
        const Seam seam = last ? Seam { end, end } : seamBetween (s.peaks[i], s.peaks[i + 1], end, move, nextMove);
        const int from = std::max ({ readFrom, -move, 0 });
        const int to = pulled ? from : std::min ({ seam.thisEnd, g.outputBins - move, used });
        const auto rotation = s.rotations[i];
        for (int c = 0; c < f.channels; ++c)
            if (f.live (c))
            {
                const std::complex<float>* residual = s.residual[(size_t) c].data();
                std::complex<float>* out = f.out[c] + move;
                for (int k = from; k < to; ++k)
                    out[k] += residual[k] * rotation;
            }
        start = end;
        readFrom = seam.nextStart;
        move = nextMove;
    }
}

// An onset's new sound, bin by bin, so that no output bin is left empty or filled twice, as
// moved regions leave them at their seams: a click comes out a click, with nothing ringing after
// it. Each bin is turned as a delay that keeps the onset in its place would turn it. Shifting
// up, each output bin takes the input bin nearest its frequency over the factor; shifting down,
// each input bin goes to the output bin nearest its frequency times the factor, and the bins
// that meet there are averaged, so that none of a note's bins is left out.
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
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
            for (int n = 0; n < count;)
            {
                const int j = s.pullBins[(size_t) n];
                std::complex<float> sum;
                int meeting = 0;
                for (; n < count && s.pullBins[(size_t) n] == j; ++n, ++meeting)
                    sum += s.residual[(size_t) c][(size_t) s.pullSources[(size_t) n]] * s.pullTurns[(size_t) n];
                f.out[c][j] += sum / (float) meeting;
            }
}

// Puts every partial back whole at its transposed frequency, turned by its region's angle.
void placePartials (const Frame& f) noexcept
{
    auto& s = f.scratch;
    const auto& g = f.geometry;
    for (const int i : s.partials)
    {
        const double frequency = g.factor * s.frequencies[(size_t) i];
        const float reach = s.reach[(size_t) i];
        const int from = std::max (0, (int) std::ceil (frequency - reach));
        const int to = std::min (g.outputBins - 1, (int) std::floor (frequency + reach));
        const float own = windowKernel (s.frequencies[(size_t) i] - s.peaks[(size_t) i]);
        for (int c = 0; c < f.channels; ++c)
        {
            if (! f.live (c))
                continue;
            const auto amplitude = s.shares[(size_t) c][(size_t) i] * s.rotations[(size_t) i] / own;
            for (int k = from; k <= to; ++k)
                f.out[c][k] += amplitude * windowKernel (k - frequency);
            for (int k = 0; k <= std::min (to, (int) std::floor (reach - frequency)); ++k)
                f.out[c][k] += std::conj (amplitude) * windowKernel (k + frequency);
        }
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
    f.history.started = true;
}
} // namespace

void ShiftHistory::allocate (int bins)
{
    for (auto& channel : previous)
        channel.assign ((size_t) bins, {});
    angles.assign ((size_t) bins, 0.0f);
    power.assign ((size_t) bins, 0.0f);
    beforeOnset.assign ((size_t) bins, 0.0f);
    started = false;
}

void ShiftHistory::clear() noexcept
{
    for (auto& channel : previous)
        std::fill (channel.begin(), channel.end(), std::complex<float> {});
    std::fill (angles.begin(), angles.end(), 0.0f);
    std::fill (power.begin(), power.end(), 0.0f);
    std::fill (beforeOnset.begin(), beforeOnset.end(), 0.0f);
    started = false;
}

void ShiftHistory::markOnset() noexcept
{
    std::copy (power.begin(), power.end(), beforeOnset.begin());
}

std::size_t ShiftHistory::bytes() const
{
    std::size_t total = (angles.capacity() + power.capacity() + beforeOnset.capacity()) * sizeof (float);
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
    for (auto* list : { &partials, &everyPeak, &turnBins })
    {
        list->clear();
        list->reserve (perPeak);
    }
    turnBins.resize (perPeak);
    measured.assign (perPeak, 0);
    freshPeaks.assign (perPeak, 0);
    freshBins.assign ((size_t) bins, 0);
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
                        + (peaks.capacity() + partials.capacity() + everyPeak.capacity() + turnBins.capacity() + pullBins.capacity() + pullSources.capacity()) * sizeof (int)
                        + measured.capacity() + freshPeaks.capacity() + freshBins.capacity() + pullAngles.capacity() * sizeof (float)
                        + pullTurns.capacity() * sizeof (std::complex<float>)
                        + (turns.capacity() + rotations.capacity()) * sizeof (std::complex<float>);
    for (int c = 0; c < ShiftHistory::maxChannels; ++c)
        total += (shares[(size_t) c].capacity() + residual[(size_t) c].capacity()) * sizeof (std::complex<float>);
    return total;
}

void shiftSpectrum (const std::complex<float>* const* in, std::complex<float>* const* out, int channels,
                    const ShiftGeometry& geometry, FrameOnset onset, ShiftHistory& history, ShiftScratch& scratch) noexcept
{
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

    findPeaks (s.power, used, s.peaks);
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
    }
    remember (f, used);
}
