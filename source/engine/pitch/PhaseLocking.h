#pragma once

#include <complex>
#include <cstddef>
#include <vector>

// What one channel of a phase vocoder remembers from its previous frame, for the bins in use.
struct PhaseLockHistory
{
    std::vector<std::complex<float>> analysis;   // last frame's spectrum as analysed
    std::vector<std::complex<float>> synthesis;  // last frame's spectrum as sent out
    int transientFrames = 0;     // frames still to follow a placed onset bin by bin
    bool onsetPending = false;   // an onset was seen but could not be placed inside its frame yet

    void allocate (int usedBins);
    void clear() noexcept;
};

// Working memory for one frame, which channels made one after the other can share.
struct PhaseLockScratch
{
    std::vector<float> power;                     // this frame's |X|^2 per bin
    std::vector<int> peaks;                       // its peak bins
    std::vector<std::complex<float>> rotations;   // one rotation per peak
    std::vector<float> peakFrequencies;           // each peak's frequency, in bins
    std::vector<std::complex<float>> peakShares;  // what each peak's partial alone puts in its bin
    std::vector<int> partials;                    // the peaks modelled as partials, in order
    std::vector<float> offsets;                   // per peak, or per bin: frequency offset per hop
    std::vector<std::complex<float>> phasors;     // per peak, or per bin: the advanced phase

    void allocate (int usedBins);
    std::size_t bytes() const;
};

// How frames move from analysis to synthesis: for an FFT of `fftSize`, frames are
// `synthesisHop` FFT samples apart in the output (their distance in the input is given per frame).
struct PhaseLockGeometry
{
    int fftSize = 0;
    int numBins = 0;   // fftSize / 2 + 1
    int usedBins = 0;  // bins from here up are silenced (they would alias after resampling)
    double synthesisHop = 1.0;
    int synthesisLength = 0;  // the centred part of each frame that reaches the output
};

// An onset the analysis found in a frame, or one found earlier whose place in the output is
// still ahead of this frame (the caller keeps finding it while `onsetPending` is set).
struct FrameOnset
{
    bool present = false;
    double offset = 0.0;  // FFT samples from the frame's centre
};

// Moves every bin of `bins`, analysed `analysisHop` FFT samples after the previous frame, from
// its analysed phase to the phase it must have one synthesis hop after the previous frame.
// Partials keep each spectral peak's neighbourhood locked to the peak (identity phase
// locking), so they stay clean instead of smearing into phasiness; each peak's own partial is
// first separated from the skirts of its neighbours, which turn with their own peaks, so the
// close partials of a chord do not modulate each other. A frame holding an onset starts
// afresh from its analysed phases, moved so that the onset lands where the stretch puts it;
// until the onset has left the window every bin then follows its own phase, which keeps it one
// sharp event instead of scattering it across the frame. Returns how many FFT samples the frame
// was delayed by (circularly: samples pushed past one end come back at the other), 0 if none.
double lockPhases (std::complex<float>* bins, const PhaseLockGeometry& geometry, int analysisHop, FrameOnset onset,
                   PhaseLockHistory& history, PhaseLockScratch& scratch) noexcept;
