#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

// Transposes one frame's spectrum in place of its time: every frequency is multiplied by the
// factor and the frame keeps its length, so nothing is resampled and frames come at the same
// rate for every factor.
//
// Each peak of the spectrum owns the bins around it, up to the weakest bin between it and the
// next peak. A region moves by the whole number of bins nearest its peak's move and turns by one
// angle, so the shape of its peak survives (identity phase locking). A peak whose frequency,
// measured from how its phase turned since the last frame, agrees with the shape of its peak is
// a partial: it is taken out of the spectrum whole and put back at exactly its transposed
// frequency, so a chord's partials land where they belong rather than at the nearest bin. A
// partial stays a peak in the next frame even where its neighbours' skirts hide it there, so
// partials a bin or two apart, which one frame cannot part, are followed and placed too. A
// peak whose phase puts it more than half a bin from its own bin shares that bin with a
// neighbour or a sound coming in, and is measured over its bin and the two beside it. Each
// region's angle carries on from the last frame's, so every partial turns at its new
// frequency; while an onset is inside the frame, the regions that hold its new sound turn so
// that the onset keeps its place in time instead, and a flat onset (a click, a burst of noise)
// is placed bin by bin, so that no seam between regions rings on after it. The audible band's
// top twentieth fades out, so that its edge does not ring either.
//
// Both channels share the peaks and the angles, which keeps a centred source centred and the
// channels' phase differences as they were.

// How frames are made: an FFT of `fftSize` samples, `hop` samples from one frame to the next,
// every frequency multiplied by `factor`. Bins from `inputBins` up are not read, bins from
// `outputBins` up stay silent.
struct ShiftGeometry
{
    int fftSize = 0;
    int hop = 0;
    double factor = 1.0;
    int inputBins = 0;
    int outputBins = 0;
};

// An onset near enough to the frame to be placed by it: where it lies, in samples from the
// frame's centre.
struct FrameOnset
{
    bool present = false;
    double offset = 0.0;
};

// What a shifter remembers from its last frame, for the bins it reads.
struct ShiftHistory
{
    static constexpr int maxChannels = 2;
    // Each channel's last spectrum, with its partials' bins holding the partial alone.
    std::array<std::vector<std::complex<float>>, maxChannels> previous;
    std::vector<float> angles;       // per bin: the angle its region turned by, in [-pi, pi]
    std::vector<float> power;        // per bin: the last frame's power, both channels together
    std::vector<float> beforeOnset;  // per bin: the power before the onset being placed
    std::vector<int> partialBins;    // the last frame's partials' bins, in rising order
    std::vector<float> binFrequencies;  // per bin: the frequency its phase turned at, in bins
    bool started = false;            // a frame has been made since the last reset

    void allocate (int bins);
    void clear() noexcept;
    // Remembers the last frame's power as what was there before an onset.
    void markOnset() noexcept;
    std::size_t bytes() const;
};

// Working memory for one frame, which shifters that run one after another can share.
struct ShiftScratch
{
    std::vector<float> power;
    std::vector<int> peaks;
    std::vector<float> shapeFrequencies, frequencies, angles, reach;
    std::vector<float> offsets, peakOffsets;  // a batch's turns beyond their bins; each peak's
    std::vector<std::complex<float>> turns, rotations;
    std::vector<int> partials, everyPeak, turnBins;  // peak numbers; bins of the peaks measured
    std::vector<int> foundPeaks;                     // the peaks found, before the tracked join them
    std::vector<int> steadyBins, everyBin;           // bins that hold a steady partial; 0, 1, 2 ...
    std::vector<int> joinedPeaks;                    // the peaks found and the steady bins
    std::vector<std::complex<float>> binTurns;       // per bin: its turn since the last frame
    std::vector<float> binOffsets;
    std::vector<int> steadyMask;                     // per bin: 1 where it holds a steady partial
    std::vector<unsigned char> measured;             // per peak: its frequency came from its phase
    std::vector<unsigned char> freshPeaks, freshBins;  // per peak, per bin: an onset's new sound
    std::vector<int> pullBins, pullSources;            // an onset's sound: output bins, input bins
    std::vector<float> pullAngles;
    std::vector<std::complex<float>> pullTurns;
    std::array<std::vector<std::complex<float>>, ShiftHistory::maxChannels> shares, residual;
    float partialShare = 0.0f;  // the share of the frame's power its partials hold, once shifted

    void allocate (int bins);
    std::size_t bytes() const;
};

// Transposes the spectra `in[c]` of `channels` channels into `out[c]` (bins [0, fftSize / 2]).
// A channel whose `in` is null is silent in this frame and in the last.
void shiftSpectrum (const std::complex<float>* const* in, std::complex<float>* const* out, int channels,
                    const ShiftGeometry& geometry, FrameOnset onset, ShiftHistory& history, ShiftScratch& scratch) noexcept;
